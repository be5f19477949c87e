/*
 * Supplies the shared pieces the page builders place on report bands: named font helpers, parsing
 * and caching of fixed-text resource files, size estimates in mm, the Flow that stacks text down a
 * band, framed cells and check-box rows. A fixed text is read from the ":/forms/texts/" resources
 * the first time its file is asked for and served from a static cache after that; fixedValue and
 * fixedValues only scan those cached entries for "@ name" lines. Flow keeps a running y, and most
 * placements move it down, so entries must be placed in reading order. Its fonts and titleColumn
 * must be set before entries is called. checkLine and checkLines draw box-and-text pairs from a
 * start point and return the next free x or y.
 */
#include "pagekit.h"

#include "report/layout.h"

#include <QFile>

#include <cmath>
#include <stdexcept>

namespace layouts {

// Each helper returns a report::Font of a fixed face name with the size in points and the bold
// flag given; kai always gives a face that is not bold.
report::Font song(double size, bool bold) { return {QStringLiteral("宋体"), size, bold}; }
report::Font hei(double size, bool bold) { return {QStringLiteral("黑体"), size, bold}; }
report::Font kai(double size) { return {QStringLiteral("楷体_GB2312"), size, false}; }
report::Font fang(double size, bool bold) { return {QStringLiteral("仿宋_GB2312"), size, bold}; }

// Builds one entry per line from its leading marker: an empty line gives a Gap, "== " a Section,
// "= " a Heading, "* " a Title, "@ " a Value and anything else a Para. "== " must be tested before
// "= ", because a section line also starts with "= ".
QList<TextEntry> fixedText(const QString &file)
{
    // Once a file name has been parsed, every later call returns the list from this cache without
    // opening the file again.
    static QHash<QString, QList<TextEntry>> cache;
    const auto it = cache.constFind(file);
    if (it != cache.constEnd())
        return *it;
    QFile f(QStringLiteral(":/forms/texts/") + file);
    // A missing resource throws instead of giving an empty list, so no page is laid out without
    // its text.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("printed form text missing from the program: " + file).toStdString());
    QList<TextEntry> out;
    // Lines are trimmed before markers are checked. Indentation in the file is dropped, a trailing
    // carriage return goes with it, and a line of blanks counts as a Gap.
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        TextEntry e;
        if (line.isEmpty()) {
            e.kind = TextEntry::Gap;
        } else if (line.startsWith(QLatin1String("== "))) {
            e.kind = TextEntry::Section;
            e.text = line.mid(3);
        } else if (line.startsWith(QLatin1String("= "))) {
            e.kind = TextEntry::Heading;
            e.text = line.mid(2);
        } else if (line.startsWith(QLatin1String("* "))) {
            e.kind = TextEntry::Title;
            e.text = line.mid(2);
        } else if (line.startsWith(QLatin1String("@ "))) {
            e.kind = TextEntry::Value;
            const QString rest = line.mid(2);
            // Example: "@ validUntil text here" gives the name "validUntil" and the text "text
            // here". With no blank after the name, the whole rest is the name and the text is
            // empty.
            const qsizetype blank = rest.indexOf(QLatin1Char(' '));
            e.name = blank < 0 ? rest : rest.left(blank);
            e.text = blank < 0 ? QString() : rest.mid(blank + 1);
        } else {
            e.text = line;
        }
        out << e;
    }
    // Only trailing gaps are removed, so blank lines at the end of a file add no space below the
    // last entry; leading and inner gaps stay.
    while (!out.isEmpty() && out.last().kind == TextEntry::Gap)
        out.removeLast();
    cache.insert(file, out);
    return out;
}

// The first value of that name. QStringList::value gives an empty string when the file has no such
// entry.
QString fixedValue(const QString &file, const QString &name) { return fixedValues(file, name).value(0); }

// Walks the entries in file order, so repeated names come back in the order they stand; fixedText
// throws if the file is missing.
QStringList fixedValues(const QString &file, const QString &name)
{
    QStringList v;
    for (const auto &e : fixedText(file))
        if (e.kind == TextEntry::Value && e.name == name)
            v << e.text;
    return v;
}

// The measured text, plus the engine's padding on both sides, plus a further 0.3 mm.
double estimatedWidth(const QString &text, const report::Font &font)
{
    return report::textWidth(text, font) + 2 * report::kTextPadding + 0.3;
}

// Padding is added once per block, not once per line. Example: 3 lines give 3 × lineHeight(font) +
// 2 × kTextPadding.
double linesHeight(int lines, const report::Font &font)
{
    return lines * report::lineHeight(font) + 2 * report::kTextPadding;
}

// Places a rich label across the flow width less the indent, tall enough for the lines breakLines
// makes at that width less padding. It moves y down by that height unless advance is false.
report::Element &Flow::text(const QString &t, const report::Font &f, Qt::Alignment a, double indent, bool advance)
{
    const double w = m_width - indent;
    // Empty text still takes one line, so an empty paragraph keeps its space.
    const int lines = std::max<qsizetype>(1, report::breakLines(t, f, w - 2 * report::kTextPadding, true).size());
    const double h = linesHeight(lines, f);
    report::Element &e = m_band.rich(m_names.label(), {m_x + indent, m_y, w, h}, QString(), t, f);
    e.align = a | Qt::AlignTop;
    if (advance)
        m_y += h;
    return e;
}

// Adds 3 mm below the heading, after the text has already moved y.
void Flow::heading(const QString &t)
{
    text(t, headingFont, Qt::AlignHCenter, 0);
    m_y += 3;
}

// The 1.5 mm space comes before the section text, separating it from what stands above.
void Flow::section(const QString &t)
{
    m_y += 1.5;
    text(t, sectionFont, Qt::AlignLeft, 0);
}

void Flow::title(const QString &t) { text(t, titleFont, Qt::AlignLeft, 0); }

void Flow::para(const QString &t, double indent) { text(t, body, Qt::AlignLeft, indent); }

// With titleColumn 0, a Title takes a line of its own and the paragraphs after it are indented 4
// mm. With titleColumn > 0, a Title is set in the left column without moving y, and its note is
// set beside it from the same y. The flow then continues below whichever of the two ends lower.
void Flow::entries(const QList<TextEntry> &list, const std::function<void(const QString &)> &value)
{
    bool afterTitle = false;
    double titleBottom = m_y;
    for (const auto &e : list) {
        // Any entry other than a Para after a title first drops y below that title, so a title
        // with no note does not overlap the next entry.
        if (titleColumn > 0 && e.kind != TextEntry::Para && afterTitle) {
            m_y = std::max(m_y, titleBottom); // a title without a note
            afterTitle = false;
        }
        switch (e.kind) {
        case TextEntry::Heading: heading(e.text); break;
        case TextEntry::Section: section(e.text); break;
        case TextEntry::Title:
            if (titleColumn > 0) {
                const report::Element &t = m_band.rich(
                    m_names.label(),
                    {m_x, m_y, titleColumn,
                     linesHeight(std::max<qsizetype>(1, report::breakLines(e.text, titleFont,
                                                                           titleColumn - 2 * report::kTextPadding, true)
                                                            .size()),
                                 titleFont)},
                    QString(), e.text, titleFont);
                // y stays at the title's top so the note starts level with it; only the title's
                // bottom is kept.
                titleBottom = m_y + t.rect.height();
            } else {
                title(e.text);
            }
            break;
        case TextEntry::Para:
            if (titleColumn > 0 && afterTitle) {
                const double y0 = m_y;
                text(e.text, body, Qt::AlignLeft, titleColumn);
                // Example: a title from y 10 to 18 and a 5 mm note: the note ends at 15 and y
                // becomes 18. titleBottom is then set to 10, so a second paragraph starting at 18
                // is not pushed further down.
                m_y = std::max(m_y, titleBottom);
                titleBottom = y0; // further paragraphs of the note follow it
            } else {
                // Paragraphs that follow a title without a title column are indented 4 mm under
                // it.
                para(e.text, afterTitle ? 4 : 0);
            }
            break;
        case TextEntry::Gap: gap(2); break;
        // A Value entry places nothing itself; the callback decides, and with no callback it is
        // skipped.
        case TextEntry::Value:
            if (value)
                value(e.name);
            break;
        }
        // afterTitle stays true over a run of Paras after a Title, so every paragraph of a note is
        // treated as belonging to it.
        afterTitle = e.kind == TextEntry::Title || (afterTitle && e.kind == TextEntry::Para);
    }
}

// The frame and the text are one framed label with the given sides bitmask. Word wrap is turned on
// so titles with a line break or long text break inside the frame.
report::Element &cell(report::Band &band, Names &names, const QRectF &r, const QString &text, const report::Font &font,
                      Qt::Alignment align, unsigned sides)
{
    report::Element &e = band.framed(names.label(), r, text, font, align, sides);
    e.wordWrap = true;
    return e;
}

// The row is as tall as the larger of the box side and one text line with padding, and each box is
// centred in it vertically. Example: a 5 mm text row puts the 3.4 mm box 0.8 mm below y. Boxes are
// named with item.boxName(code) and text labels with running names. A line index out of range
// yields no options, and x comes back unchanged.
double checkLine(report::Band &band, Names &names, const CheckItem &item, int line, double x, double y,
                 const report::Font &textFont, double gap)
{
    const double rowH = std::max(kBox, report::lineHeight(textFont) + 2 * report::kTextPadding);
    for (const CheckOption &o : item.lines.value(line)) {
        auto &box = band.framed(item.boxName(o.code), {x, y + (rowH - kBox) / 2, kBox, kBox}, QString(), song(9),
                                Qt::AlignCenter);
        box.penWidth = 0.2;
        box.minFontSize = 6; // the mark is set smaller where the face draws it wide
        // 0.5 mm separates a box from its text; `gap` then separates that text from the next box.
        x += kBox + 0.5;
        const double w = estimatedWidth(o.text, textFont);
        band.label(names.label(), {x, y, w, rowH}, o.text, textFont);
        x += w + gap;
    }
    return x;
}

// Every line starts at the same x, and y moves by lineHeight whatever the row height of checkLine.
// An item with no lines returns y unchanged.
double checkLines(report::Band &band, Names &names, const CheckItem &item, double x, double y, double lineHeight,
                  const report::Font &textFont, double gap)
{
    for (int i = 0; i < item.lines.size(); ++i) {
        checkLine(band, names, item, i, x, y, textFont, gap);
        y += lineHeight;
    }
    return y;
}

} // namespace layouts
