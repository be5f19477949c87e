/*
 * Names the values that do not print whole before anything is printed: cutsOf gathers the cuts of
 * every document, describeCuts writes one line per cut, and confirmCuts shows those lines in a
 * Yes/No warning.
 */
#include "printcuts.h"

#include "output/fill/printpages.h"
#include "platform/core/captions.h"
#include "platform/core/seams.h"

namespace output {

std::vector<report::Cut> cutsOf(const std::vector<const report::Document *> &docs)
{
    std::vector<report::Cut> out;
    for (const report::Document *d : docs)
        for (report::Cut &c : report::cuts(*d))
            out.push_back(std::move(c));
    return out;
}

QString describeCuts(const std::vector<report::Cut> &cuts)
{
    QStringList lines;
    for (const report::Cut &c : cuts) {
        QString page = c.label.isEmpty() ? PrintPages::labelOf(c.report) : c.label;
        // An empty label stays empty, and a label starting 封面 is kept as it is. Any other label is
        // taken as a page number and wrapped as 第N页.
        page = page.isEmpty() ? QString()
                              : (page.startsWith(QStringLiteral("封面")) ? page : QStringLiteral("第%1页").arg(page));
        // The sheet is named only from the second sheet on.
        if (c.page > 1)
            page += QStringLiteral("（第%1张）").arg(c.page);
        // The cut's own account of what is lost, or else its count of characters.
        const QString lost = c.lost.isEmpty() ? QStringLiteral("约 %1 字").arg(c.characters) : c.lost;
        lines << QStringLiteral("%1“%2”：%3印不下").arg(page, c.caption, lost)
                     + (c.note.isEmpty() ? QString() : QStringLiteral("，") + c.note);
    }
    return lines.join(QLatin1Char('\n'));
}

bool confirmCuts(QWidget *parent, const std::vector<const report::Document *> &docs, const QString &question)
{
    const std::vector<report::Cut> cuts = cutsOf(docs);
    // When nothing is cut, the function returns true without showing a box.
    if (cuts.empty())
        return true;
    const QString text = QStringLiteral("以下内容超出了表格，印出来不完整（记录中的数据不受影响）：\n")
                         + describeCuts(cuts) + QStringLiteral("\n\n") + question;
    return platform::messageBox(parent, text, platform::NoteCaption, platform::Icon::Warning,
                                platform::Yes | platform::No)
           == platform::Yes;
}

} // namespace output
