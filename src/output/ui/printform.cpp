/*
 * Builds the print dialog from five panels of one size, stacked in one place, with only one shown
 * at a time: a start panel, and a preview panel and a direct-print panel for each form family,
 * with a status line below. Page buttons come from PrintPages' tables, so their number and order
 * follow those tables. A preview fills one page into the shared preview window. Direct printing
 * fills every section first, checks for cut values through confirmCuts, then sends jobs to the
 * default printer through printSink. FormShow reads the record on every show, so setRecord belongs
 * before the dialog is shown.
 */
#include "printform.h"

#include "platform/core/captions.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"
#include "preview.h"
#include "printcuts.h"
#include "printsink.h"
#include "report/report.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

TPrintForm *PrintForm = nullptr;

using output::Family;
using output::PrintPages;

namespace {

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    return b;
}

QLabel *makeLabel(QWidget *parent, const QString &text, const QRect &geometry, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

// The window flags give a title bar without the system's window buttons.
TPrintForm::TPrintForm(PrintPages::Builder builder, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_pages(std::move(builder))
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("数据打印"));
    // The panels, and under them the status line.
    setFixedSize(353, 291);
    QFont f(report::installedFamily(QStringLiteral("宋体")));
    f.setPixelSize(12);
    setFont(f);
    buildPanels();
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(8, 253, 337, 36);
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    preview = new output::ReportPreview(this);
}

void TPrintForm::buildPanels()
{
    auto panel = [this](const char *name) {
        auto *p = new QFrame(this);
        p->setObjectName(QLatin1String(name));
        p->setGeometry(0, 0, 353, 250);
        p->setFrameShape(QFrame::StyledPanel);
        return p;
    };

    // Start panel.
    Panel5 = panel("Panel5");
    makeLabel(Panel5, QStringLiteral("打印科技成果登记表请使用“直接打印”或“自定义打印”  "), {12, 8, 330, 18});
    Button4 = makeButton(Panel5, QStringLiteral("Button4"), QStringLiteral("直接打印"), {60, 30, 110, 25});
    Button7 = makeButton(Panel5, QStringLiteral("Button7"), QStringLiteral("自定义打印"), {183, 30, 110, 25});
    makeLabel(Panel5, QStringLiteral("输出文档(Word文档不是正式上报文档)"), {12, 64, 330, 18});
    // YY_Button and RJ_Button share one place. Both start hidden, and FormShow or the back buttons
    // show just one of them.
    YY_Button =
        makeButton(Panel5, QStringLiteral("YY_Button"), QStringLiteral("科技成果登记表(Word)"), {60, 86, 233, 25});
    RJ_Button =
        makeButton(Panel5, QStringLiteral("RJ_Button"), QStringLiteral("输出科技成果登记表(word)"), {60, 86, 233, 25});
    YY_Button->hide();
    RJ_Button->hide();
    Button5 = makeButton(Panel5, QStringLiteral("Button5"), QStringLiteral("输出科学技术成果评价申请表(word)"),
                         {60, 115, 233, 25});
    Button6 = makeButton(Panel5, QStringLiteral("Button6"), QStringLiteral("输出科学技术成果评价证书(word)"),
                         {60, 144, 233, 25});
    makeLabel(Panel5, QStringLiteral("注意：此页用于打印登记表或生成Word文档，"), {12, 178, 330, 18});
    makeLabel(Panel5, QStringLiteral("生成管理机构认可的上报文件需使用“导出”功能"), {12, 196, 330, 18});
    Button3 = makeButton(Panel5, QStringLiteral("Button3"), QStringLiteral("退出"), {139, 220, 75, 25});
    platform::onClicked(Button4, this, [this] { Button4Click(); });
    platform::onClicked(Button7, this, [this] { Button7Click(); });
    platform::onClicked(YY_Button, this, [this] { YY_ButtonClick(); });
    platform::onClicked(RJ_Button, this, [this] { RJ_ButtonClick(); });
    platform::onClicked(Button5, this, [this] { Button5Click(); });
    platform::onClicked(Button6, this, [this] { Button6Click(); });
    // Each 退出 button accepts the dialog, which closes it.
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);

    // Page previews: page buttons of 75 by 25 in three columns.
    auto previewPanel = [&](QFrame *p, Family family, const QString &title, QPushButton *&back, const char *backName,
                            QPushButton *&quit, const char *quitName) {
        // A preview panel has a title, page buttons from PrintPages::pages(family), a note, and 返回
        // and 退出 buttons. The caller connects the back button, since each family's back button
        // does something different.
        makeLabel(p, title, {12, 6, 330, 20}, true)->setAlignment(Qt::AlignCenter);
        const auto &all = PrintPages::pages(family);
        for (int i = 0; i < int(all.size()); ++i) {
            // Three columns 85 pixels apart and rows 29 apart: index 4 lands in column 1, row 1,
            // at (125, 59).
            const QRect g(40 + 85 * (i % 3), 30 + 29 * (i / 3), 75, 25);
            QPushButton *b = makeButton(p, all[size_t(i)].previewButton, all[size_t(i)].label, g);
            // Buttons are kept by object name, so two buttons with one name leave only the later
            // one in the hash.
            pageButtons.insert(b->objectName(), b);
            platform::onClicked(b, this, [this, family, i] { PreviewPage(family, i); });
        }
        makeLabel(p, QStringLiteral("标*的按钮代表正文"), {40, 30 + 29 * 5 + 4, 200, 18});
        back = makeButton(p, QLatin1String(backName), QStringLiteral("返回"), {90, 220, 75, 25});
        quit = makeButton(p, QLatin1String(quitName), QStringLiteral("退出"), {188, 220, 75, 25});
        connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    };
    Panel2 = panel("Panel2");
    previewPanel(Panel2, Family::Applied, QStringLiteral("应用技术成果"), Button1, "Button1", BitBtn2, "BitBtn2");
    Panel1 = panel("Panel1");
    previewPanel(Panel1, Family::Basic, QStringLiteral("“基础理论、软科学类”成果"), Button2, "Button2", BitBtn3,
                 "BitBtn3");
    platform::onClicked(Button1, this, [this] { Button1Click(); });
    platform::onClicked(Button2, this, [this] { Button2Click(); });

    // Direct printing: the whole form, then the sections, one under the other.
    auto directPanel = [&](QFrame *p, Family family, QPushButton *&whole, const char *wholeName, QPushButton *&back,
                           const char *backName, QPushButton *&quit, const char *quitName) {
        // A direct-print panel puts 全文打印 on row 0, then one button per section in whole-print
        // order from row 1, then 返回 and 退出 on the next row. With three sections, 返回 sits at y 100.
        whole = makeButton(p, QLatin1String(wholeName), QStringLiteral("全文打印"), {51, 0, 250, 25});
        platform::onClicked(whole, this, [this, family] { PrintWhole(family); });
        int row = 1;
        for (int i : PrintPages::wholePrintOrder(family)) {
            const auto &entry = PrintPages::pages(family)[size_t(i)];
            QPushButton *b = makeButton(p, entry.directButton, entry.directCaption, {51, 25 * row++, 250, 25});
            pageButtons.insert(b->objectName(), b);
            platform::onClicked(b, this, [this, family, i] { DirectPrint(family, i); });
        }
        back = makeButton(p, QLatin1String(backName), QStringLiteral("返回"), {51, 25 * row, 124, 25});
        quit = makeButton(p, QLatin1String(quitName), QStringLiteral("退出"), {177, 25 * row, 124, 25});
        platform::onClicked(back, this, [this] { ShowPanel(5); });
        connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    };
    Panel3 = panel("Panel3");
    directPanel(Panel3, Family::Applied, zBitBtn4, "zBitBtn4", zBitBtn3, "zBitBtn3", BitBtn4a, "BitBtn4a");
    Panel4 = panel("Panel4");
    directPanel(Panel4, Family::Basic, zBitBtn12, "zBitBtn12", zBitBtn1, "zBitBtn1", zBitBtn4z, "zBitBtn4z");

    ShowPanel(5);
}

void TPrintForm::setRecord(output::PrintRecord record) { m_pages.setRecord(std::move(record)); }

void TPrintForm::ShowPanel(int n)
{
    QFrame *panels[] = {Panel1, Panel2, Panel3, Panel4, Panel5};
    if (n < 1 || n > 5)
        return;
    for (int i = 0; i < 5; ++i)
        panels[i]->setVisible(i == n - 1);
}

// Every showing resets the dialog, so reopening it starts on the start panel with an empty status
// line.
void TPrintForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TPrintForm::FormShow()
{
    ShowPanel(5);
    lblStatus->clear();
    // The Word registration button shown is YY_Button for an applied record and RJ_Button
    // otherwise.
    const bool applied = m_pages.record().applied();
    YY_Button->setVisible(applied);
    RJ_Button->setVisible(!applied);
}

// 自定义打印 opens the record's family of previews: Panel2 for applied, Panel1 otherwise. 直接打印 below
// opens Panel3 or Panel4 in the same way.
void TPrintForm::Button7Click() { ShowPanel(m_pages.record().applied() ? 2 : 1); }

void TPrintForm::Button4Click() { ShowPanel(m_pages.record().applied() ? 3 : 4); }

// Leaving the applied previews shows YY_Button in place of RJ_Button, whatever FormShow chose.
void TPrintForm::Button1Click()
{
    YY_Button->setVisible(true);
    RJ_Button->setVisible(false);
    ShowPanel(5);
}

void TPrintForm::Button2Click()
{
    RJ_Button->setVisible(true);
    YY_Button->setVisible(false);
    ShowPanel(5);
}

// The name is the record's ITEM_3 value, with whitespace runs simplified and slashes, colons,
// quotes, other characters file names may not hold and control characters turned into underscores.
// It is followed by "-" and the family's form title.
QString TPrintForm::pdfFileName(const output::PrintRecord &record)
{
    QString name = record.value(QStringLiteral("ITEM_3")).simplified();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(unsafe, QStringLiteral("_"));
    const QString form = record.applied() ? QStringLiteral("科技成果登记表（应用技术类）")
                                          : QStringLiteral("科技成果登记表（基础理论、软科学类）");
    const QString tail = QLatin1Char('-') + form + QStringLiteral(".pdf");
    // A file name holds at most 255 bytes as the file system stores it: the
    // record's name gives way, character by character.
    constexpr qsizetype kNameBytes = 255;
    // Chops one character at a time, or two when the last is the low half of a surrogate pair so
    // that no pair is split. It stops once the name plus the tail, encoded for the file system,
    // fits in 255 bytes.
    while (!name.isEmpty() && QFile::encodeName(name + tail).size() > kNameBytes)
        name.chop(name.size() > 1 && name.back().isLowSurrogate() ? 2 : 1);
    name = name.trimmed();
    // A name that is empty, or becomes empty after trimming, leaves just the form title with .pdf.
    return name.isEmpty() ? form + QStringLiteral(".pdf") : name + tail;
}

void TPrintForm::PreviewPage(Family family, int index)
{
    // Only this one page is filled here. The lambda below builds the whole form only when the
    // preview calls it.
    report::Document doc = m_pages.preview(family, index);
    preview->setWindowTitle(QStringLiteral("打印预览 - ") + PrintPages::pages(family)[size_t(index)].label);
    preview->setDocument(std::move(doc), [this, family] { return m_pages.wholeForm(family); });
    preview->setSuggestedFileName(pdfFileName(m_pages.record()));
    platform::showModal(preview);
}

TPrintForm::Section TPrintForm::section(Family family, int index)
{
    // A section is the page's direct-print fill plus the page's list flag, which decides whether
    // it prints one job per page.
    return {m_pages.direct(family, index), PrintPages::pages(family)[size_t(index)].list};
}

// The caller has already filled every section, so the cut check covers all of them before the
// first job. Declining at that point prints nothing.
void TPrintForm::printSections(const std::vector<Section> &sections, const QString &what)
{
    lblStatus->clear();
    std::vector<const report::Document *> docs;
    docs.reserve(sections.size());
    for (const Section &s : sections)
        docs.push_back(&s.doc);
    if (!output::confirmCuts(this, docs, QStringLiteral("是否仍然打印？"))) {
        lblStatus->setText(QStringLiteral("没有打印。"));
        return;
    }
    int jobs = 0, pages = 0;
    QString printer, note;
    for (const Section &s : sections) {
        // A list prints one job per page, each keeping the running number of
        // the whole list.
        const int count = s.doc.pageCount();
        // With perPage and 3 pages, the jobs are pages 1–1, 2–2 and 3–3; without perPage there is
        // one job for pages 1–3. A list with no pages sends no job, while any other section with
        // no pages still sends one job for pages 1–0.
        for (int p = 1; p <= (s.perPage ? count : 1); ++p) {
            const int from = s.perPage ? p : 1, to = s.perPage ? p : count;
            const output::PrintResult r =
                output::printSink().print(s.doc, from, to, output::PrintSink::Printer::Default);
            // The first refusal stops every job left, including later sections. The status line
            // reports what already went out only when some job did.
            if (!r.ok) {
                if (jobs > 0)
                    lblStatus->setText(QStringLiteral("“%1”只打印了一部分：%2 个打印任务（%3 页）已送往打印机“%4”。")
                                           .arg(what)
                                           .arg(jobs)
                                           .arg(pages)
                                           .arg(printer));
                platform::messageBox(this, output::refusalMessage(r), platform::NoteCaption, platform::Icon::Warning,
                                     platform::Ok);
                return;
            }
            ++jobs;
            pages += r.pages;
            // The status names the printer of the last job, and note keeps the last non-empty
            // reason a taken job gave, such as a paused printer.
            printer = r.printer;
            if (!r.reason.isEmpty())
                note = r.reason;
        }
    }
    QString text =
        QStringLiteral("“%1”已送往打印机“%2”：%3 个打印任务，共 %4 页。").arg(what, printer).arg(jobs).arg(pages);
    if (!note.isEmpty())
        text += note + QStringLiteral("。");
    lblStatus->setText(text);
}

void TPrintForm::DirectPrint(Family family, int index)
{
    printSections({section(family, index)}, PrintPages::pages(family)[size_t(index)].directCaption);
}

void TPrintForm::PrintWhole(Family family)
{
    std::vector<Section> sections;
    for (int i : PrintPages::wholePrintOrder(family))
        sections.push_back(section(family, i));
    printSections(sections, QStringLiteral("全文打印"));
}
