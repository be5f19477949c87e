/*
 * Runs a handler and shows anything it throws as an error box, titled with the one caption last
 * set by setErrorCaption; callers learn only whether the handler finished.
 */
#include "dispatch.h"

#include "base/error.h"
#include "platform/core/seams.h"

#include <exception>

namespace platform {
namespace {
QString &errorCaption()
{
    static QString caption;
    return caption;
}
} // namespace

void setErrorCaption(const QString &caption) { errorCaption() = caption; }

bool runHandler(QWidget *owner, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const SilentAbort &) {
    } catch (const base::Error &e) {
        messageBox(owner, e.message(), errorCaption(), Icon::Error, Ok);
    } catch (const std::exception &e) {
        messageBox(owner, QString::fromLocal8Bit(e.what()), errorCaption(), Icon::Error, Ok);
    }
    // A SilentAbort also ends here, with no box shown, so it still reports failure.
    return false;
}

} // namespace platform
