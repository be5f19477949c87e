/*
 * Runs the data-export dialog over the data module's T_temp_out table. Each programmatic opening
 * lists the years found in the kjcg keys, resets the export marks and closes the table. Choosing
 * 全部 or a year reopens the table, unfiltered or filtered by key prefix, and selects every row. 导出
 * maps the grid's selected positions to table rows and passes them, with the target folder, to an
 * Exporter using the dialog's archiver; m_busy and ArchiverStop let a close request stop a running
 * archive and then leave through Button1Click.
 */
#include "exchange/ui/formout.h"

#include "data/dm.h"
#include "db/expr.h"
#include "exchange/archiver.h"
#include "exchange/exporter.h"
#include "exchange/ui/windowprompt.h"
#include "forms/dbgrid.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFormout *Formout = nullptr;

namespace {
template <typename T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Edit1 is reset to this folder under the home directory on every opening.
QString defaultFolder() { return QDir::homePath() + QStringLiteral("/国家SorvelQuenta【V6.0】"); }
// Shared by the hint label and the 全部 tooltip.
const QString kAllHint = QStringLiteral("再次选择全部项目请双击");
} // namespace

TFormout::TFormout(QWidget *parent)
    : QDialog(parent), m_arj(std::make_unique<exchange::ArjArchiver>()), m_archiver(m_arj.get())
{
    setObjectName(QStringLiteral("Formout"));
    setWindowTitle(QStringLiteral("数据导出"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(760, 540);

    DBGrid1 = named(new DBGrid(this), "DBGrid1");
    DBGrid1->setColumns({{QStringLiteral("ITEM_3"), QStringLiteral("成果名称"), 360},
                         {QStringLiteral("ITEM_9"), QStringLiteral("完成单位"), 300}});
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setToolTip(QStringLiteral("多条选择，按住ctrl键！"));
    DBGrid1->setStyleSheet(
        QStringLiteral("QTableView { selection-background-color: #800000; selection-color: white; }"));
    DBGrid1->setDataSource(&DM->DS_temp_out);

    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setReadOnly(true);
    btnFolder = named(new QPushButton(QStringLiteral("选择文件夹"), this), "btnFolder");
    RadioButton5 = named(new QRadioButton(QStringLiteral("全部"), this), "RadioButton5");
    RadioButton7 = named(new QRadioButton(QStringLiteral("年份"), this), "RadioButton7");
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    Button2 = named(new QPushButton(QStringLiteral("导出"), this), "Button2");
    Button1 = named(new QPushButton(QStringLiteral("退出"), this), "Button1");
    Label1 = named(new QLabel(QStringLiteral("选择了0条记录"), this), "Label1");
    Panelstat = named(new QWidget(this), "Panelstat");
    Gauge1 = named(new QProgressBar(Panelstat), "Gauge1");
    auto *statLayout = new QHBoxLayout(Panelstat);
    statLayout->addWidget(new QLabel(QStringLiteral("正在处理数据"), Panelstat));
    statLayout->addWidget(Gauge1, 1);
    Panelstat->hide();

    // While "全部" is on, its hint tells how to take every record again
    // after some were taken out of the selection.
    LabelAllHint = named(new QLabel(kAllHint, this), "LabelAllHint");
    LabelAllHint->setStyleSheet(QStringLiteral("color: maroon;"));
    LabelAllHint->hide();
    // toggled also fires on unchecking, so the hint hides when 年份 is chosen or when FormShow
    // clears both buttons.
    connect(RadioButton5, &QRadioButton::toggled, this, [this](bool on) {
        RadioButton5->setToolTip(on ? kAllHint : QString());
        LabelAllHint->setVisible(on);
    });
    auto *range = named(new QGroupBox(QStringLiteral("导出范围"), this), "GroupBox1");
    auto *rl = new QHBoxLayout(range);
    rl->addWidget(RadioButton5);
    rl->addWidget(LabelAllHint);
    rl->addSpacing(16);
    rl->addWidget(RadioButton7);
    rl->addWidget(ComboBox2);
    rl->addStretch();
    auto *folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("导出到："), this));
    folder->addWidget(Edit1, 1);
    folder->addWidget(btnFolder);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    layout->addWidget(range);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Panelstat);
    layout->addLayout(buttons);

    connect(RadioButton5, &QRadioButton::clicked, this,
            [this] { platform::runHandler(this, [this] { RadioButton5Click(); }); });
    connect(RadioButton7, &QRadioButton::clicked, this,
            [this] { platform::runHandler(this, [this] { RadioButton7Click(); }); });
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the list in
    // FormShow does not filter the table.
    connect(ComboBox2, &QComboBox::activated, this,
            [this] { platform::runHandler(this, [this] { ComboBox2Change(); }); });
    connect(btnFolder, &QPushButton::clicked, this,
            [this] { platform::runHandler(this, [this] { btnFolderClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { platform::runHandler(this, [this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { platform::runHandler(this, [this] { Button1Click(); }); });
    // The count follows every selection change, including selectAll.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateCount(); });
    // Export is offered at construction only if the table is already open with rows; FormShow
    // disables it again.
    Button2->setEnabled(DM->T_temp_out.isActive() && !DM->T_temp_out.isEmpty());
    m_stop.watch(*m_archiver, Button1);
}

TFormout::~TFormout() = default;

void TFormout::setArchiver(exchange::Archiver *archiver)
{
    m_archiver = archiver;
    m_stop.watch(*m_archiver, Button1);
}

void TFormout::showEvent(QShowEvent *e)
{
    if (!e->spontaneous())
        platform::runHandler(this, [this] { FormShow(); });
    QDialog::showEvent(e);
}

void TFormout::FormShow()
{
    // Years newest first, from the record keys.
    DM->OpenQuerySQL(DM->tempquery, QStringLiteral("select distinct item_4 from kjcg order by item_4 desc"));
    ComboBox2->clear();
    QString previous;
    // The query is sorted, so equal years come together and comparing with the previous one drops
    // repeats; for example, keys 2019A and 2019B both give 2019, which is added once. Blank years
    // are skipped.
    for (DM->tempquery.first(); !DM->tempquery.eof(); DM->tempquery.next()) {
        const QString year = DM->tempquery.field(0).asString().trimmed().left(4);
        if (year != previous && !year.trimmed().isEmpty())
            ComboBox2->addItem(year);
        previous = year;
    }
    ComboBox2->setCurrentIndex(0);
    ComboBox2->hide();
    // A checked auto-exclusive radio button cannot be unchecked directly, so exclusivity is turned
    // off to clear both buttons and then turned back on.
    RadioButton5->setAutoExclusive(false);
    RadioButton7->setAutoExclusive(false);
    RadioButton5->setChecked(false);
    RadioButton7->setChecked(false);
    RadioButton5->setAutoExclusive(true);
    RadioButton7->setAutoExclusive(true);
    // A local ArjArchiver serves this Exporter only to reset the marks, apart from m_archiver.
    exchange::ArjArchiver arj;
    exchange::Exporter(DataPath, arj, windowPrompt(this)).resetExportMarks();
    // The table stays closed until a range is chosen, so the grid is empty and 导出 is off.
    DM->T_temp_out.close();
    DBGrid1->refresh();
    Button2->setEnabled(false);
    Edit1->setText(QDir::toNativeSeparators(defaultFolder()));
    Label1->setText(QStringLiteral("选择了0条记录"));
}

void TFormout::selectAllRows()
{
    DBGrid1->refresh();
    DBGrid1->selectAll();
    updateCount();
}

void TFormout::updateCount()
{
    // There may be no selection model yet, which counts as 0.
    const int n = DBGrid1->selectionModel() ? int(DBGrid1->selectionModel()->selectedRows().size()) : 0;
    Label1->setText(QStringLiteral("选择了%1记录！").arg(n));
}

void TFormout::RadioButton5Click()
{
    // Reopened without a filter, so every record is listed and then selected.
    DM->T_temp_out.close();
    DM->T_temp_out.setFiltered(false);
    DM->T_temp_out.setFilter(QString());
    DM->T_temp_out.open();
    ComboBox2->hide();
    Button2->setEnabled(true);
    selectAllRows();
}

void TFormout::RadioButton7Click()
{
    // Only shows the year list; the table keeps its contents until a year is activated.
    ComboBox2->show();
    Button2->setEnabled(true);
}

void TFormout::ComboBox2Change()
{
    // The years are the first four characters of the stored keys; a key
    // another program wrote may hold a quote or a '*', which stay text.
    const QString year = ComboBox2->currentText().trimmed();
    DM->T_temp_out.close();
    DM->T_temp_out.setFiltered(false);
    // The filter is set while the table is closed, then enabled, and the table is reopened on it.
    DM->T_temp_out.setFilter(db::prefixFilter(QStringLiteral("item_4"), year));
    DM->T_temp_out.setFiltered(true);
    DM->T_temp_out.open();
    Button2->setEnabled(true);
    selectAllRows();
}

void TFormout::btnFolderClick()
{
    const QString folder = platform::folderName(this, QStringLiteral("选择导出文件夹"), Edit1->text());
    if (!folder.isEmpty())
        Edit1->setText(QDir::toNativeSeparators(folder));
}

QList<int> TFormout::selectedRows()
{
    // Grid positions are read first; they are turned into table row numbers below.
    QList<int> positions;
    if (DBGrid1->selectionModel()) {
        for (const QModelIndex &i : DBGrid1->selectionModel()->selectedRows())
            positions << i.row();
    }
    QList<int> rows;
    db::Table &t = DM->T_temp_out;
    if (!t.isActive() || t.isEmpty())
        return rows;
    // The grid must not follow these moves: it would drop the selection.
    const QSignalBlocker quiet(&t);
    // recNo() counts from 1, so here is a 0-based position; the max keeps the restore at position
    // 0 when recNo() gives 0.
    const int here = t.recNo() - 1;
    for (int p : positions) {
        t.moveToPosition(p);
        rows << t.currentRow();
    }
    t.moveToPosition(std::max(here, 0));
    // Rows reach the exporter in table order, not in the order they were clicked.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFormout::Button2Click()
{
    // The selection is read before the guard disables the grid.
    const QList<int> rows = selectedRows();
    Panelstat->show();
    Gauge1->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        const WorkGuard guard(m_busy, {Button2, Button1, btnFolder, RadioButton5, RadioButton7, ComboBox2, DBGrid1});
        exchange::Prompt prompt = windowPrompt(this, Gauge1);
        auto ask = prompt.ask;
        // While a question is shown the wait cursor is lifted, and it is put back afterwards.
        prompt.ask = [ask](const QString &text, const QString &caption, exchange::Tone tone, int buttons) {
            QApplication::restoreOverrideCursor();
            const int a = ask(text, caption, tone, buttons);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return a;
        };
        // A new Exporter is built for each click, using whichever archiver is current.
        exchange::Exporter(DataPath, *m_archiver, prompt)
            .exportRecords(QDir::fromNativeSeparators(Edit1->text()), rows);
    }
    QApplication::restoreOverrideCursor();
    Panelstat->hide();
    // A stop requested during the export leaves the dialog.
    if (m_stop.stopped()) {
        Button1Click();
        return;
    }
    // The list follows the marks just written.
    if (DM->T_temp_out.isActive())
        DBGrid1->viewport()->update();
}

void TFormout::reject()
{
    // While busy, closing only asks the archiver to stop; otherwise it leaves through
    // Button1Click.
    if (m_busy) {
        m_stop.request();
        return;
    }
    platform::runHandler(this, [this] { Button1Click(); });
}

void TFormout::Button1Click()
{
    if (m_busy) { // the archiver waits: stop it, then leave
        m_stop.request();
        return;
    }
    // Leaving reopens the table unfiltered instead of keeping a year filter.
    DM->T_temp_out.close();
    DM->T_temp_out.setFiltered(false);
    DM->T_temp_out.setFilter(QString());
    DM->T_temp_out.open();
    Edit1->clear();
    accept();
}
