/*
 * Implements the Prompt members that are not inline, and builds a Prompt whose questions go to the
 * program's message box over a window and whose dates come from its clock. Its progress and file
 * callbacks are left unset, so step and atFile do nothing for it.
 */
#include "exchange/prompt.h"

#include "exchange/arjlist.h"
#include "platform/core/captions.h"
#include "platform/core/seams.h"

namespace exchange {

void Prompt::failure(const base::Error &e, const QString &caption, const QString &outcome) const
{
    // An ArchiveCancelled error is dropped. Any other error shows its message, with the outcome on
    // a new line when one is given.
    if (dynamic_cast<const ArchiveCancelled *>(&e))
        return;
    message(outcome.isEmpty() ? e.message() : e.message() + QLatin1Char('\n') + outcome, caption);
}

bool Prompt::mayReplacePackage() const
{
    return ask
           && ask(QStringLiteral("该路径存在上报文件！选择“是”该文件将被覆盖；选择“否”放弃操作。如果需要保存现存文件，"
                                 "需要把该文件保存到到别的文件夹内，再执行该操作！"),
                  platform::PromptCaption, Tone::Information, kYes | kNo)
                  == kYes;
}

Prompt seamPrompt(QWidget *owner, const QString &noticeCaption)
{
    Prompt p;
    p.ask = [owner, noticeCaption](const QString &text, const QString &caption, Tone tone, int buttons) {
        platform::Icon icon = platform::Icon::Information;
        if (tone == Tone::Question)
            icon = platform::Icon::Question;
        else if (tone == Tone::Warning || tone == Tone::Notice)
            icon = platform::Icon::Warning;
        int seamButtons = 0;
        if (buttons & kOk)
            seamButtons |= platform::Ok;
        if (buttons & kYes)
            seamButtons |= platform::Yes;
        if (buttons & kNo)
            seamButtons |= platform::No;
        const int a = platform::messageBox(owner, text, caption.isEmpty() ? noticeCaption : caption, icon, seamButtons);
        // Any answer other than Yes or No comes back as kOk.
        return a == platform::Yes ? int(kYes) : a == platform::No ? int(kNo) : int(kOk);
    };
    p.today = [] { return platform::today(); };
    return p;
}

} // namespace exchange
