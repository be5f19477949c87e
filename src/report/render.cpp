/*
 * Draws laid-out pages with a QPainter, scaling millimetres to device units by k = dots per inch /
 * 25.4, onto an image, into a PDF file or onto a printer. paintPage paints every line and
 * rectangle first and the texts over them, and paintElement draws one element from its rectangle,
 * frame sides and already broken lines. printable() is the last filter on each line before it is
 * drawn. Both writePdf overloads only collect page pointers in order and hand them to writePages,
 * which owns the file, the PDF writer and the painter.
 */
#include "render.h"

#include "platform/core/syserror.h"

#include <QDir>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace report {
namespace {

// Characters that must not reach the painter: controls other than the line
// breaks already taken apart, and unpaired surrogates.
QString printable(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line.at(i);
        // A valid surrogate pair is copied whole and i steps past its low half; a lone half of
        // either kind falls to the next branch.
        if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            out += c;
            out += line.at(++i);
        } else if (c.isSurrogate() || (c.unicode() < 0x20 && c != QLatin1Char('\t'))) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}

void paintElement(QPainter &p, const PlacedElement &e, double k)
{
    // At 300 dpi k is about 11.81, so a 10 mm wide rectangle becomes about 118.1 device units
    // wide.
    auto px = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    QPen pen(Qt::black);
    // The pen is never thinner than one device unit: 0.2 mm at 96 dpi is 0.2 × 3.78 ≈ 0.76, raised
    // to 1.
    pen.setWidthF(std::max(e.penWidth * k, 1.0));
    pen.setCapStyle(Qt::SquareCap);
    switch (e.kind) {
    case Kind::Line:
        p.setPen(pen);
        // The rectangle is not normalised, so a line built from two points keeps its direction, a
        // rising diagonal included.
        p.drawLine(QPointF(e.rect.left() * k, e.rect.top() * k), QPointF(e.rect.right() * k, e.rect.bottom() * k));
        return;
    case Kind::Rect:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(px(e.rect));
        return;
    default: break;
    }
    const QRectF r = px(e.rect);
    // Each side is its own bit: frame 10 (TopSide | BottomSide) draws only the two horizontal
    // rules.
    if (e.frame) {
        p.setPen(pen);
        if (e.frame & TopSide)
            p.drawLine(r.topLeft(), r.topRight());
        if (e.frame & BottomSide)
            p.drawLine(r.bottomLeft(), r.bottomRight());
        if (e.frame & LeftSide)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (e.frame & RightSide)
            p.drawLine(r.topRight(), r.bottomRight());
    }
    // An element with no lines still gets its frame drawn above.
    if (e.lines.isEmpty())
        return;
    p.setPen(Qt::black);
    p.setFont(faceOf(e.font));
    const double lh = lineHeight(e.font) * k;
    const double pad = kTextPadding * k;
    const double block = lh * e.lines.size();
    // Top text starts one padding below the box; centred text centres the whole block and ignores
    // padding; bottom text ends one padding above the bottom edge.
    double y0 = r.top() + pad;
    if (e.align & Qt::AlignVCenter)
        y0 = r.top() + (r.height() - block) / 2;
    else if (e.align & Qt::AlignBottom)
        y0 = r.bottom() - pad - block;
    // Only the horizontal bits are kept; each line is centred vertically in its own line-height
    // strip below.
    const Qt::Alignment h = e.align & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    p.save();
    // Text may reach 0.3 mm past each side of its box before it is cut; save and restore keep this
    // clip from reaching later elements.
    p.setClipRect(r.adjusted(-k * 0.3, -k * 0.3, k * 0.3, k * 0.3));
    for (int i = 0; i < e.lines.size(); ++i) {
        QRectF lr(r.left() + pad, y0 + i * lh, r.width() - 2 * pad, lh);
        // The layout has already broken the lines, hence TextSingleLine, and clipping is left to
        // the clip rectangle; no horizontal alignment means left.
        p.drawText(lr, int(h ? h : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   printable(e.lines.at(i)));
    }
    p.restore();
}

} // namespace

void paintPage(QPainter &painter, const Page &page)
{
    // Taking the scale from the device's logical dpi lets the same page model paint on an image, a
    // PDF or a printer.
    const double k = painter.device()->logicalDpiX() / 25.4;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Frames and rules first, texts over them.
    for (const PlacedElement &e : page.elements)
        if (e.kind == Kind::Line || e.kind == Kind::Rect)
            paintElement(painter, e, k);
    for (const PlacedElement &e : page.elements)
        if (e.kind != Kind::Line && e.kind != Kind::Rect)
            paintElement(painter, e, k);
    painter.restore();
}

QImage renderImage(const Document &doc, int pageIndex, double dpi)
{
    const double k = dpi / 25.4;
    // At 150 dpi, k ≈ 5.906, so an A4 page becomes 210 × 5.906 ≈ 1240 by 297 × 5.906 ≈ 1754
    // pixels.
    QImage img(int(std::lround(doc.pageSize.width() * k)), int(std::lround(doc.pageSize.height() * k)),
               QImage::Format_RGB32);
    // The image carries its resolution in dots per metre: 150 dpi / 0.0254 ≈ 5906.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    // A page index outside the document yields a blank white page, not a failure.
    if (pageIndex < 0 || pageIndex >= doc.pageCount())
        return img;
    QPainter p(&img);
    paintPage(p, doc.pages[size_t(pageIndex)]);
    return img;
}

namespace {

// The file is written beside its name and put in its place only when
// whole: a refused or cut-short write leaves what stood there before.
bool writePages(const std::vector<const Page *> &pages, const QString &path, QString *error)
{
    QSaveFile file(path);
    // refused writes the message with native path separators when an error string is wanted and
    // returns false, so every failure is a single return.
    const auto refused = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return refused(platform::systemErrorText(file.errorString()));
    QPdfWriter writer(&file);
    // 600 units per inch makes k in paintPage about 23.62 per mm.
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // A4 with zero margins puts the painter's origin at the paper's corner, where element
    // rectangles are measured from.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setCreator(QStringLiteral("Sorvel"));
    QPainter p;
    if (!p.begin(&writer))
        return refused(platform::systemErrorText(file.errorString()));
    bool first = true;
    for (const Page *page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        paintPage(p, *page);
    }
    // end() finishes the PDF; the file's error state also catches a write failure the painter does
    // not report.
    if (!p.end() || file.error() != QFileDevice::NoError)
        return refused(platform::systemErrorText(file.errorString()));
    // Only commit puts the new file in place of the old one.
    if (!file.commit())
        return refused(platform::systemErrorText(file.errorString()));
    return true;
}

} // namespace

bool writePdf(const std::vector<const Document *> &docs, const QString &path, QString *error)
{
    std::vector<const Page *> pages;
    // The pages of all documents go, in order, into one file.
    for (const Document *doc : docs)
        for (const Page &page : doc->pages)
            pages.push_back(&page);
    return writePages(pages, path, error);
}

bool writePdf(const Document &doc, int fromPage, int toPage, const QString &path, QString *error)
{
    std::vector<const Page *> pages;
    // The inclusive 1-based range is clamped to the document: from 0 to 99 on 5 pages writes pages
    // 1 to 5; from above to writes an empty list.
    for (int i = std::max(fromPage, 1); i <= std::min(toPage, doc.pageCount()); ++i)
        pages.push_back(&doc.pages[size_t(i - 1)]);
    return writePages(pages, path, error);
}

bool printDocument(QPrinter &printer, const Document &doc, int fromPage, int toPage)
{
    const int last = doc.pageCount();
    // Zero or below leaves that end open: from 0 starts at page 1, to 0 runs to the last page.
    int from = fromPage <= 0 ? 1 : fromPage;
    int to = toPage <= 0 ? last : std::min(toPage, last);
    if (from > to)
        return true; // nothing in that range
    // Full-page mode puts the painter's origin at the paper's corner, not at the printable area.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        paintPage(p, doc.pages[size_t(i - 1)]);
    }
    // The result of end() tells whether the print job finished.
    return p.end();
}

} // namespace report
