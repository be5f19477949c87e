// The main window at work: the shared routines, delete, print preparation,
// page completeness and the lock on an incomplete record.
#include "data/dm.h"
#include "db/dataset.h"
#include "forms/dbgrid.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"
#include "seed_loader.h"
#include "shell/formwel.h"
#include "shell/mainform.h"
#include "support/seededfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, so the Chinese texts in these tests reach Qt intact.
QString q(const char *s) { return QString::fromUtf8(s); }

// Each test writes its rows straight into the seeded folder's tables before startWindows opens the
// main window, so every row the window reads exists before it starts.
class MainWindowTest : public testsupport::SeededFolderTest {
protected:
    void SetUp() override
    {
        SeededFolderTest::SetUp();
        // Every test starts with the organisation present; CommandsStayOffWithoutOrganisation
        // deletes it again to show what the window does without it.
        addOrganisation();
    }
    // A record whose every required page is complete, with one person
    // unless told otherwise.
    void addRecord(const QString &key, const QString &category, const QString &name, bool withPerson = true)
    {
        addCompleteRecord(key, category, name);
        // The cgwcr row with ITEM_180 is the one person; leaving it out makes the record
        // incomplete, which RecordWithoutPersonsIsLockedUntilAPersonIsAdded relies on.
        if (withPerson)
            addSubRow(QStringLiteral("cgwcr"), key, {{QStringLiteral("ITEM_180"), q("张伟")}});
    }
    // A row of a sub-table for the record of that key and region.
    void addSubRow(const QString &table, const QString &key, const testsupport::Cells &values,
                   const QString &region = QStringLiteral("."))
    {
        // Key and region are written first and the caller's cells follow; the region defaults to
        // ".", and a row of the same key with another region belongs to another record.
        append(table,
               testsupport::Cells{{QStringLiteral("ITEM_4"), key}, {QStringLiteral("ITEM_DQDM"), region}} + values);
    }
    // Counts rows by key alone, across every region, so the delete test still sees a row of
    // another region.
    int rowsOf(const QString &table, const QString &key)
    {
        db::Query c;
        c.setDatabaseName(data);
        c.setSQL(QStringLiteral("select * from %1 where item_4='%2'").arg(table, key));
        c.open();
        return c.recordCount();
    }
    // The main window's record list; tests move its cursor directly, as the arrow keys would.
    db::Query &rec() { return DM->Qrykjcg; }
    QString current(const char *f) { return rec().fieldByName(QLatin1String(f)).asString(); }
};

TEST_F(MainWindowTest, CodePanelsAndComboRoutines)
{
    startWindows();
    QWidget form;
    auto *panel = new QGroupBox(&form);
    panel->setObjectName(QStringLiteral("Panel_125"));
    QStringList codes = {QStringLiteral("05"), QStringLiteral("02"), QStringLiteral("11")};
    QList<QCheckBox *> boxes;
    for (const QString &c : codes) {
        auto *b = new QCheckBox(panel);
        b->setObjectName(QStringLiteral("CB_125_") + c);
        boxes << b;
    }
    boxes[0]->setChecked(true);
    boxes[1]->setChecked(true);
    // Ticked 05 and 02 come back in ascending code order with a trailing separator, "02;05;",
    // though 05 was made first.
    EXPECT_EQ(MainForm->GetCheckedCodes(&form, panel, q("成果应用行业"), 2), QStringLiteral("02;05;"));
    boxes[2]->setChecked(true);
    // The expected message is registered before the call; the seam answers Ok, and the routine
    // then aborts with SilentAbort instead of returning.
    seams.expectMessage(q("'成果应用行业'项目为复选项目，但至多选择二项！"), platform::Ok);
    EXPECT_THROW(MainForm->GetCheckedCodes(&form, panel, q("成果应用行业"), 2), platform::SilentAbort);
    EXPECT_EQ(seams.calls().back().caption, q("提示"));
    // The intellectual-property group is not limited; its one-digit codes
    // stay as ticked.
    auto *ipPanel = new QGroupBox(&form);
    ipPanel->setObjectName(QStringLiteral("Panel_51"));
    for (const char *c : {"1", "2", "3"}) {
        auto *b = new QCheckBox(ipPanel);
        b->setObjectName(QStringLiteral("CB_51_") + QLatin1String(c));
        b->setChecked(true);
    }
    // A limit of 1 is passed, yet all three ticked codes come back.
    EXPECT_EQ(MainForm->GetCheckedCodes(&form, ipPanel, q("知识产权形式"), 1), QStringLiteral("1;2;3;"));

    MainForm->ClearChecks(&form);
    // ClearChecks unchecks all boxes of the form first, so after CheckCodes only the listed codes
    // are on: 05 off, 02 and 11 on.
    MainForm->CheckCodes(&form, panel, 2, QStringLiteral("02;11;"));
    EXPECT_FALSE(boxes[0]->isChecked());
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_TRUE(boxes[2]->isChecked());

    // A radio group gives its code alone; clearing unchecks it.
    auto *radioPanel = new QGroupBox(&form);
    radioPanel->setObjectName(QStringLiteral("Panel_123"));
    auto *r1 = new QRadioButton(radioPanel);
    r1->setObjectName(QStringLiteral("RB_123_1"));
    auto *r2 = new QRadioButton(radioPanel);
    r2->setObjectName(QStringLiteral("RB_123_2"));
    MainForm->CheckCodes(&form, radioPanel, 1, QStringLiteral("2"));
    // A radio group gives "2" with no separator.
    EXPECT_EQ(MainForm->GetCheckedCodes(&form, radioPanel, q("成果体现形式"), 1), QStringLiteral("2"));
    MainForm->ClearChecks(&form);
    EXPECT_FALSE(r2->isChecked());

    QLineEdit a, b, c;
    // Two parts fill the first two edits and leave the third empty.
    MainForm->SplitToEdits(q("节能;控制"), &a, &b, &c);
    EXPECT_EQ(QStringList({a.text(), b.text(), c.text()}), QStringList({q("节能"), q("控制"), QString()}));

    QComboBox combo;
    // An unknown key leaves the combo with one entry.
    MainForm->FillComboFromDict(DM->Tblzdxx, QStringLiteral("no-such-key"), false, &combo);
    EXPECT_EQ(combo.count(), 1);
    MainForm->FillComboFromDict(DM->Tblzdxx, QStringLiteral("item_2"), false, &combo);
    // Entries read "code  name", with two spaces; a code that matches no entry leaves the last
    // selection in place.
    MainForm->SelectComboByCode(QStringLiteral("2"), &combo);
    EXPECT_TRUE(combo.currentText().startsWith(QStringLiteral("2  ")));
    MainForm->SelectComboByCode(QStringLiteral("nothing"), &combo);
    EXPECT_TRUE(combo.currentText().startsWith(QStringLiteral("2  ")));
    MainForm->FillComboCodeName(DM->tblProvince, &combo, QStringLiteral("Province_i"), QStringLiteral("Province_n"),
                                true);
    // The province table gives 34 entries.
    EXPECT_EQ(combo.count(), 34);

    // Codes and keys taken from fields and edits compare exactly: "01*"
    // is no code, and "item_*" no dictionary key.
    QLineEdit shown;
    // The shown text is the code, two spaces, then its name.
    MainForm->ShowCodeName(DM->Tblgxjs, QStringLiteral("0101"), &shown);
    EXPECT_EQ(shown.text(), q("0101  微电子技术"));
    MainForm->ShowCodeName(DM->Tblgxjs, QStringLiteral("01*"), &shown);
    EXPECT_EQ(shown.text(), QString());
    MainForm->FillComboFromDict(DM->Tblzdxx, QStringLiteral("item_*"), false, &combo);
    EXPECT_EQ(combo.count(), 1);

    seams.expectMessage(q("成果名称不能为空！"), platform::Ok);
    // Text of spaces alone counts as empty, so the message shows and the routine aborts.
    EXPECT_THROW(MainForm->RequireText(QStringLiteral("  "), q("成果名称不能为空！")), platform::SilentAbort);
    EXPECT_EQ(seams.calls().back().caption, MsgCaption);
    // Fails if any registered message was never shown.
    seams.verifyAllUsed();
}

TEST_F(MainWindowTest, RecordWithoutPersonsIsLockedUntilAPersonIsAdded)
{
    addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), q("城市供水管网智能监测"));
    addRecord(QStringLiteral("2009000002"), QStringLiteral("1"), q("水稻抗病育种"), false);
    startWindows();
    // Both records are listed, and the first is current.
    ASSERT_EQ(rec().recordCount(), 2);
    // The first record is complete.
    MainForm->DBGrid1CellClick();
    EXPECT_TRUE(MainForm->DBGrid1->isEnabled());
    EXPECT_TRUE(MainForm->Button1->isEnabled());

    // Moving to the second record (as the arrow keys do) locks at once.
    rec().next();
    // The person page's mark turns incomplete once the cursor reaches the record without a person.
    EXPECT_FALSE(TMainForm::isPageComplete(MainForm->btn_page08));
    EXPECT_FALSE(MainForm->DBGrid1->isEnabled());
    EXPECT_FALSE(MainForm->Button1->isEnabled());
    EXPECT_FALSE(MainForm->SpeedButton16->isEnabled());
    EXPECT_TRUE(MainForm->Button4->isEnabled()) << "delete is never locked";

    seams.expectMessage(q("当前项目有未完成栏目，请您填写完毕!"), platform::Ok);
    // A click on a locked record repeats the lock message under its own caption.
    MainForm->DBGrid1CellClick();
    EXPECT_EQ(seams.calls().back().caption, q("提示信息"));

    seams.expectMessage(q("成果完成人员名单没有填完,请继续填写完成该项目！"), platform::Ok);
    // Close is refused, and the message names the person list page.
    EXPECT_FALSE(MainForm->close());

    // A click on another record is a move too: the grid and the record stay
    // on the clicked row, and the lock is told.
    rec().first();
    ASSERT_TRUE(MainForm->DBGrid1->isEnabled());
    // The window must be shown for the grid to have the geometry that visualRect and the click
    // use.
    MainForm->show();
    seams.expectMessage(q("当前项目有未完成栏目，请您填写完毕!"), platform::Ok);
    // Row 1 is the second record; column 2 is any cell of that row.
    const QRect cell = MainForm->DBGrid1->visualRect(MainForm->DBGrid1->model()->index(1, 2));
    QTest::mouseClick(MainForm->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    // Lets the handlers queued by the click run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(rec().recNo(), 2);
    EXPECT_EQ(MainForm->DBGrid1->currentIndex().row(), 1);
    EXPECT_FALSE(MainForm->DBGrid1->isEnabled());

    addSubRow(QStringLiteral("cgwcr"), QStringLiteral("2009000002"), {{QStringLiteral("ITEM_180"), q("李娜")}});
    // With the person now in cgwcr, the re-check finds every page complete and unlocks.
    MainForm->DBGrid1CellClick();
    EXPECT_TRUE(MainForm->DBGrid1->isEnabled());
    seams.verifyAllUsed();
}

TEST_F(MainWindowTest, CloseIsRefusedWithTheFirstIncompletePage)
{
    // The single record is complete, so clearing ITEM_161 below makes page 02 the first and only
    // incomplete page.
    addRecord(QStringLiteral("2010000001"), QStringLiteral("1"), q("新型复合材料制备工艺"));
    {
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(QStringLiteral("kjcg"));
        t.open();
        t.edit();
        t.fieldByName(QStringLiteral("ITEM_161")).clear(); // page 02 only
        t.post();
    }
    startWindows();
    // The first check on the record shows the lock message.
    seams.expectMessage(q("当前项目有未完成栏目，请您填写完毕!"), platform::Ok);
    MainForm->DBGrid1CellClick();
    seams.expectMessage(q("知识产权，成果应用情况没有填完,请继续填写完成该项目！"), platform::Ok);
    // The close message names that page, not the person page.
    EXPECT_FALSE(MainForm->close());
    seams.verifyAllUsed();
}

TEST_F(MainWindowTest, CommandsStayOffWithoutOrganisation)
{
    {
        db::Table unit;
        unit.setDatabaseName(data);
        unit.setTableName(QStringLiteral("unit"));
        unit.open();
        // Removes the organisation row, which the fixture added.
        unit.deleteRecord();
    }
    seams.onModal(QStringLiteral("Fpage4a"), [](QDialog *) { return 0; }); // shown first, left alone
    startWindows();
    // The page marks are set first, then the command state from them.
    MainForm->UpdatePageStatus();
    // Even without the organisation, the call returns true.
    EXPECT_TRUE(MainForm->UpdateCommandState());
    EXPECT_FALSE(MainForm->Button1->isEnabled());
    EXPECT_FALSE(MainForm->DBGrid1->isEnabled());
    EXPECT_TRUE(MainForm->BitBtn1->isEnabled()) << "import works without the organisation";
    EXPECT_TRUE(MainForm->SpeedButton16->isEnabled());
}

TEST_F(MainWindowTest, DeleteRemovesTheRecordAndItsRowsByKeyAndRegion)
{
    addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), q("第一项"));
    addRecord(QStringLiteral("2009000002"), QStringLiteral("1"), q("第二项"));
    addRecord(QStringLiteral("2009000003"), QStringLiteral("1"), q("第三项"));
    // Key 2009000002 gets rows in three more sub-tables, besides its person row in cgwcr.
    for (const char *t : {"cgwcdw", "zlqk", "jdwyhmd"})
        addSubRow(QLatin1String(t), QStringLiteral("2009000002"), {});
    // Rows of the same key from another region belong to another record.
    addSubRow(QStringLiteral("cgwcdw"), QStringLiteral("2009000002"), {}, QStringLiteral("420"));
    startWindows();
    rec().locate(QStringLiteral("item_4"), QStringLiteral("2009000002"));
    // Answering Yes goes ahead with the delete.
    seams.expectMessage(q("是否删除'第二项'项目?"), platform::Yes);
    MainForm->Button4Click();
    EXPECT_EQ(seams.calls().back().caption, q("提示信息"));
    EXPECT_EQ(rec().recordCount(), 2);
    for (const char *t : {"zlqk", "jdwyhmd", "cgwcr"})
        EXPECT_EQ(rowsOf(QLatin1String(t), QStringLiteral("2009000002")), 0) << t;
    // Only the cgwcdw row of region 420 survives, since the delete matches key and region
    // together.
    EXPECT_EQ(rowsOf(QStringLiteral("cgwcdw"), QStringLiteral("2009000002")), 1);
    // The list stays on the row that took the deleted one's number, and the
    // marks are those of that row.
    EXPECT_EQ(current("item_4"), QStringLiteral("2009000003"));
    // The third record moved up to number 2 and is now current.
    EXPECT_EQ(current("no"), QStringLiteral("2"));
    EXPECT_TRUE(MainForm->DBGrid1->isEnabled());

    // Answering No leaves both remaining records in place.
    seams.expectMessage(q("是否删除'第三项'项目?"), platform::No);
    MainForm->Button4Click();
    EXPECT_EQ(rec().recordCount(), 2);
    seams.verifyAllUsed();
}

TEST_F(MainWindowTest, PrintPreparationDerivesPatentSummary)
{
    addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), q("高效节能电机"));
    // Two patent rows with types 3 and 1, in that order.
    addSubRow(QStringLiteral("zlqk"), QStringLiteral("2009000001"),
              {{QStringLiteral("PATENT_ST"), QStringLiteral("1")}, {QStringLiteral("PATENT_TY"), QStringLiteral("3")}});
    addSubRow(QStringLiteral("zlqk"), QStringLiteral("2009000001"),
              {{QStringLiteral("PATENT_ST"), QStringLiteral("1")}, {QStringLiteral("PATENT_TY"), QStringLiteral("1")}});
    {
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(QStringLiteral("kjcg"));
        t.open();
        t.edit();
        // ITEM_51 starts as "1", with no separator.
        t.fieldByName(QStringLiteral("ITEM_51")).setAsString(QStringLiteral("1"));
        t.post();
    }
    startWindows();
    // The print dialog opens for the record as prepared.
    seams.onModal(QStringLiteral("PrintForm"), [](QDialog *d) {
        // Runs inside the modal print dialog, so the record is already prepared when Panel5 is
        // checked; returning 1 closes the dialog.
        EXPECT_TRUE(d->findChild<QWidget *>(QStringLiteral("Panel5"))->isVisible());
        return 1;
    });
    MainForm->BitBtn4Click();
    // After preparation ITEM_51 gains its separator: "1" becomes "1;".
    EXPECT_EQ(current("ITEM_51"), QStringLiteral("1;"));
    // Patent types are gathered in ascending order, so 3 then 1 becomes "1;3;".
    EXPECT_EQ(current("patent_ty"), QStringLiteral("1;3;"));
    // With two patent rows, ITEM_51_1 reads "2".
    EXPECT_EQ(current("ITEM_51_1"), QStringLiteral("2"));
    EXPECT_TRUE(DM->QryCgwcr.isActive());
    // The person list is opened for the record and holds its one person.
    EXPECT_EQ(DM->QryCgwcr.recordCount(), 1);
}

// Two imported names that differ only at their end stay told apart in the
// narrow name column: the middle is elided, and the whole name shows on
// hover.
TEST_F(MainWindowTest, NamesDifferingAtTheirEndStayApartInTheList)
{
    // The two names share this long stem and differ only in their closing marks.
    const QString stem = q("黄河下游滩区水沙调控与生态修复关键技术集成研究与示范应用");
    addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), stem + q("（一）"));
    addRecord(QStringLiteral("2009000002"), QStringLiteral("1"), stem + q("（二）"));
    startWindows();
    DBGrid *grid = MainForm->DBGrid1;
    QAbstractItemModel *m = grid->model();
    int nameColumn = -1;
    // Finds the name column by its header instead of by a fixed position.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == q("成果名称"))
            nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    QStringList shown, hovered;
    const QFontMetrics fm(grid->font());
    for (int r = 0; r < 2; ++r) {
        const QModelIndex cell = m->index(r, nameColumn);
        hovered << cell.data(Qt::ToolTipRole).toString();
        // The shown text is worked out again from the grid's font, its elide mode and the column
        // width less 8, rather than read from the painted cell.
        shown << fm.elidedText(cell.data().toString(), grid->textElideMode(), grid->columnWidth(nameColumn) - 8);
    }
    EXPECT_EQ(hovered, QStringList({stem + q("（一）"), stem + q("（二）")}));
    EXPECT_NE(shown[0], shown[1]) << shown[0].toStdString();
    // U+2026 is the ellipsis, which proves the text was cut.
    EXPECT_TRUE(shown[0].contains(QChar(0x2026))) << "the name is wider than its column";
}

} // namespace
