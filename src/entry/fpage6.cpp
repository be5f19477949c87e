/*
 * Runs the patent list on the table DM->tblzlqk instead of a query. load binds the table,
 * refilters it to the current record's key and region, and then runs the base load; showing
 * renumbers ITEM_NO. On every finish, formClose renumbers again and writes the counts of PATENT_ST
 * "1" and "2" into page 2's edits. Only after that does it recompute the main window's command
 * state. wirePatentsList connects page 2's patent button to this sequence.
 */
#include "fpage6.h"

#include "data/dm.h"
#include "data/records.h"
#include "db/dataset.h"
#include "entry/finto6.h"
#include "entry/fpage2.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"
#include "shell/mainform.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TFpage6 *Fpage6 = nullptr;

const QString TFpage6::ListName = QStringLiteral("专利情况");

namespace {

// Reads one key field of the current record, trimmed. When Qrykjcg is closed or has no rows, the
// part is empty and the filter is built from that empty text.
QString recordKeyPart(const char *field)
{
    db::Query &rec = DM->Qrykjcg;
    if (!rec.isActive() || rec.isEmpty())
        return QString();
    return rec.fieldByName(QLatin1String(field)).asString().trimmed();
}

} // namespace

TFpage6::TFpage6(QWidget *parent)
    : ListPage(QStringLiteral("Fpage6"), ListName, ListPage::ButtonNames::recordList(), parent)
{
    Button2 = btnAdd;
    Button1 = btnDelete;
    btnSave01 = btnEdit;
    Button3 = btnHelp;
    quit01 = btnQuit;
    DBGrid5 = grid;
    grid->setObjectName(QStringLiteral("DBGrid5"));
    // The codes themselves stay in the grid's columns for whoever reads
    // them, hidden behind their texts.
    grid->setColumns({{QStringLiteral("ITEM_NO"), QStringLiteral("序号"), 50},
                      {QStringLiteral("V_st"), QStringLiteral("专利状况"), 80},
                      {QStringLiteral("V_ty"), QStringLiteral("专利类型"), 110},
                      {QStringLiteral("PATENT_NO"), QStringLiteral("专利号"), 150},
                      {QStringLiteral("PATENT_NAM"), QStringLiteral("专利名称"), 380},
                      {QStringLiteral("PATENT_ST"), QStringLiteral("PATENT_ST"), 40, false},
                      {QStringLiteral("PATENT_TY"), QStringLiteral("PATENT_TY"), 40, false}});
    setOrderField(QStringLiteral("ITEM_NO"));
    // The counts go to page 2 first; the command state is recomputed after.
    setUpdateCommandStateOnClose(false);
    // Runs on every finish of the dialog, whatever its result, so the counts reach page 2 however
    // the list is left.
    connect(this, &QDialog::finished, this, [this] { platform::runHandler(this, [this] { formClose(); }); });
}

ListDialog *TFpage6::dialog() const { return Finto6; }

// Called from both load and showEvent. Whichever runs first once the data module exists does the
// binding.
void TFpage6::bindTable()
{
    // The data module comes after this page at start-up.
    if (DM)
        useTable(&DM->tblzlqk, &DM->DSTzlqk);
}

void TFpage6::filterToRecord()
{
    db::Table &t = DM->tblzlqk;
    // Filtering is off while the expression changes and is switched on again before the open. The
    // table therefore opens showing only this record's rows.
    t.close();
    t.setFiltered(false);
    t.setFilter(data::recordFilter(recordKeyPart("ITEM_4"), recordKeyPart("ITEM_DQDM")));
    t.setFiltered(true);
    t.open();
}

void TFpage6::load()
{
    bindTable();
    filterToRecord();
    ListPage::load();
}

int TFpage6::highestOrder() const
{
    db::Dataset &ds = rows();
    if (!ds.isActive())
        return 0;
    const int f = ds.schema().indexOf(QStringLiteral("ITEM_NO"));
    int highest = 0;
    for (int i = 0; i < ds.recordCount(); ++i) {
        bool ok = false;
        const double n = ds.valueAt(i, f).toString().trimmed().toDouble(&ok);
        // Entries that do not parse, such as blanks, are skipped. Example: "1", "3", "x" gives 3.
        if (ok)
            highest = std::max(highest, int(n));
    }
    return highest;
}

TFpage6::Counts TFpage6::countPatents() const
{
    Counts c;
    db::Dataset &ds = rows();
    if (!ds.isActive())
        return c;
    const int f = ds.schema().indexOf(QStringLiteral("PATENT_ST"));
    for (int i = 0; i < ds.recordCount(); ++i) {
        const QString st = ds.valueAt(i, f).toString().trimmed();
        // Each comparison adds 1 or 0. Any other status, blank included, is counted in neither
        // total.
        c.accepted += st == QLatin1String("1");
        c.granted += st == QLatin1String("2");
    }
    return c;
}

void TFpage6::showEvent(QShowEvent *e)
{
    bindTable();
    platform::runHandler(this, [this] {
        // Before the first load the table is not open, so nothing is renumbered on that show.
        if (DM && DM->tblzlqk.isActive())
            renumber();
    });
    ListPage::showEvent(e);
}

bool TFpage6::canQuit()
{
    // Leaving brings page 2's patent part up to date first.
    if (Fpage2)
        Fpage2->RefreshPatentInfo();
    // Leaving is never refused here; the only effect is page 2's refresh.
    return true;
}

void TFpage6::formClose()
{
    // When the table is not open, page 2's two counts are left as they were. The command state is
    // still recomputed.
    if (DM && DM->tblzlqk.isActive()) {
        renumber();
        const Counts c = countPatents();
        if (Fpage2) {
            Fpage2->edt_51_2->setText(QString::number(c.accepted));
            Fpage2->edt_51_3->setText(QString::number(c.granted));
        }
    }
    if (MainForm)
        MainForm->UpdateCommandState();
}

void wirePatentsList()
{
    // If either page does not exist yet, openPatents stays unset.
    if (!Fpage2 || !Fpage6)
        return;
    Fpage2->openPatents = [] {
        Fpage6->load();
        platform::showModal(Fpage6);
        // Runs after the modal list has returned, and so after formClose has written the counts.
        Fpage2->RefreshPatentInfo();
    };
}
