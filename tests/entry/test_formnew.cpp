// The new-record and main-items dialog, driven through the main window's
// "新增" and "修改主项" over a seeded data folder.
#include "data/dm.h"
#include "db/dataset.h"
#include "db/error.h"
#include "entry/formnew.h"
#include "forms/gbkvalidator.h"
#include "platform/widgets/dispatch.h"
#include "seed_loader.h"
#include "shell/mainform.h"
#include "support/seededfolder.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testsupport::Fields;
// Default ITEM_9 for every record the fixture seeds. Tests also type it into edt_9 whenever they
// need the organisation to be accepted.
const QString kOrg = u"湖北省青岚应用技术研究院"_s;  // the seeded organisation data
// Tests type it into edt_9 to make a save end in the error box instead of a warning, so they can
// check what a failed save leaves behind.
const QString kTooLong = QString(80, QChar(0x7814)); // 160 bytes, more than ITEM_9 holds

// Fixture that seeds kjcg and its sub-tables directly, drives TFormNew through the main window's
// commands, and reads the folder back to see what was stored.
class FormNewTest : public testsupport::SeededFolderTest {
protected:
    void SetUp() override
    {
        SeededFolderTest::SetUp();
        // Every test starts with an organisation added, which the main window's commands need in
        // order to be on.
        addOrganisation();
    }
    // Seeds one kjcg row: key, category, name and region come from the arguments, and any other
    // field comes from more.
    void record(const QString &key, const QString &category, const QString &name, const QString &region = u"."_s,
                Fields more = {})
    {
        more.insert({{u"ITEM_4"_s, key}, {u"ITEM_CGLB"_s, category}, {u"ITEM_3"_s, name}, {u"ITEM_DQDM"_s, region}});
        // ITEM_9 falls back to kOrg only when more gave none, so a test can seed a record with
        // another organisation.
        more.insert(u"ITEM_9"_s, more.value(u"ITEM_9"_s, kOrg));
        add(u"kjcg"_s, more);
    }
    // A sub-table row carries only the key and region, which is all the tests check of it.
    void subRow(const QString &table, const QString &key, const QString &region = u"."_s)
    {
        add(table, {{u"ITEM_4"_s, key}, {u"ITEM_DQDM"_s, region}});
    }
    // "key/region" of every row in file order, with "=" and a field's value when asked.
    QStringList rows(const QString &table, const QString &field = QString())
    {
        // A fresh table on the data folder each call, so the list shows the file as the code under
        // test left it, not DM's open datasets.
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(table);
        t.open();
        QStringList out;
        // E.g. key 2009000001 in region "." with field ITEM_3 gives "2009000001/.=" followed by
        // the name. Without a field, the "=" part is left off.
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(u"ITEM_4"_s).asString() + u'/' + t.fieldByName(u"ITEM_DQDM"_s).asString()
                       + (field.isEmpty() ? QString() : u'=' + t.fieldByName(field).asString());
        return out;
    }
    // Fields of the record with that key and region.
    QStringList at(const QString &key, const QStringList &fields, const QString &region = u"."_s)
    {
        QStringList out;
        // One pass over the table per field, so values come grouped by field. A key and region
        // present twice would give two values for that field.
        for (const QString &f : fields)
            for (const QString &row : rows(u"kjcg"_s, f))
                if (row.startsWith(key + u'/' + region + u'='))
                    out << row.section(u'=', 1);
        return out;
    }
    void start() { startWindows(); }
    // The main window lists a category and year, with the record current.
    void show(int categoryPos, const QString &year, const QString &key = QString(), const QString &region = u"."_s)
    {
        // Tests pass positions one below the stored ITEM_CGLB value, as in show(0, ...) for
        // records seeded with "1".
        MainForm->ComboBox1->setCurrentIndex(categoryPos);
        MainForm->cbYear->setEditText(year);
        MainForm->RefreshRecordList(DM->Qrykjcg, MainForm->ComboBox1, MainForm->btn_page02, MainForm->cbYear);
        // Walks the refreshed list so its cursor is left on the wanted key and region. When no key
        // is asked, the walk normally runs to the end and the assert below passes.
        for (DM->Qrykjcg.first(); !DM->Qrykjcg.eof(); DM->Qrykjcg.next())
            if (currentKey() == key && DM->Qrykjcg.fieldByName(u"item_dqdm"_s).asString() == region)
                return;
        // ASSERT_TRUE in a void helper only returns from show. The failure is recorded and the
        // calling test goes on.
        ASSERT_TRUE(key.isEmpty()) << "not listed: " << key.toStdString();
    }
    QString currentKey() { return DM->Qrykjcg.fieldByName(u"item_4"_s).asString(); }
    // The modal hook is registered before the command runs, because the command opens FormNew
    // modally and the hook is what calls driver with the dialog up. Capturing driver by reference
    // holds because the hook fires inside this call.
    void run(void (TMainForm::*command)(), const std::function<void(TFormNew *)> &driver)
    {
        seams.onModal(u"FormNew"_s, [&](QDialog *) {
            driver(FormNew);
            // 0 is handed back as the modal result.
            return 0;
        });
        (MainForm->*command)();
    }
    // The page marks, then the enabled state of what the lock disables.
    static QList<bool> lockState()
    {
        QList<bool> state;
        for (QPushButton *b : MainForm->pageButtons())
            state << TMainForm::isPageComplete(b);
        for (QWidget *w : MainForm->lockedControls())
            state << w->isEnabled();
        return state;
    }
    static void pick(TFormNew *f, int category)
    {
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
        // emitted here to run the dialog's own handler.
        f->ComboBox1->setCurrentIndex(category);
        emit f->ComboBox1->activated(category);
    }
};

TEST_F(FormNewTest, RecordKeyFollowsTheLargestTenDigitKeyOfItsYear)
{
    start();
    // With no record of the year yet, the serial starts at 1.
    EXPECT_EQ(data::nextRecordKey(u"2009"_s), u"2009000001"_s);
    record(u"2009000001"_s, u"1"_s, u"甲"_s);
    record(u"2009000009"_s, u"2"_s, u"乙"_s); // other category, same year
    record(u"2009ZZZZZZ"_s, u"1"_s, u"丙"_s); // larger as text, no serial
    record(u"200900099"_s, u"3"_s, u"丁"_s);
    record(u"2010000050"_s, u"1"_s, u"戊"_s);
    // Of 2009's keys, only 2009000001 and 2009000009 are ten characters with a numeric serial, and
    // category plays no part. The largest serial, 9, therefore gives 2009000010.
    EXPECT_EQ(data::nextRecordKey(u"2009"_s), u"2009000010"_s);
    // Each year counts on its own: 2010000050 leads to 2010000051.
    EXPECT_EQ(data::nextRecordKey(u"2010"_s), u"2010000051"_s);
    // Keys left in sub-tables are never handed out again.
    subRow(u"cgwcr"_s, u"2009000010"_s);
    subRow(u"zlqk"_s, u"2009000011"_s, u"37"_s);
    // The sub-table keys 2009000010 and 2009000011 count too, whatever their region, so the next
    // key is 2009000012.
    EXPECT_EQ(data::nextRecordKey(u"2009"_s), u"2009000012"_s);
    // A year that is not all digits is refused with an engine error.
    EXPECT_THROW(data::nextRecordKey(u"20a9"_s), db::EngineError);
    record(u"2011999999"_s, u"1"_s, u"己"_s);
    // With serial 999999 taken, the six-digit serial has no room left and the call throws.
    EXPECT_THROW(data::nextRecordKey(u"2011"_s), db::EngineError);
}

TEST_F(FormNewTest, NewRecordIsStoredListedAndLocksTheMainWindow)
{
    record(u"2009000001"_s, u"1"_s, u"城市供水管网监测"_s);
    start();
    // 2031 is not yet in the main window's year list. Saving the new record must add it, as
    // checked after the dialog.
    ASSERT_EQ(MainForm->cbYear->findText(u"2031"_s), -1);
    run(&TMainForm::Button1Click, [&](TFormNew *f) {
        EXPECT_EQ(f->windowTitle(), u"请填写新项目！"_s);
        // The blank organisation data proposes the user's own organisation.
        EXPECT_EQ(f->edt_9->text(), u"青岚应用技术研究院"_s);
        f->edt_9->setText(kOrg);
        EXPECT_EQ(f->cbYear->text(), u"2009"_s);
        // Position 1 is stored as category "2", as the check after the dialog shows.
        pick(f, 1);
        EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 0); // the list waits for the save
        f->cbYear->setText(u"2031"_s);
        f->edt_120->setText(u"DJ-01"_s);
        // Leading and trailing blanks are trimmed on save, while the inner quotes are stored as
        // typed.
        f->edt_3->setText(u"  李氏'三段式'育种法 "_s);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible());
    });
    // No 2031 key exists yet, so the new record gets serial 1 in that year, and NO holds 1.
    EXPECT_EQ(at(u"2031000001"_s, {u"ITEM_3"_s, u"ITEM_CGLB"_s, u"ITEM_9"_s, u"ITEM_120"_s, u"NO"_s}),
              QStringList({u"李氏'三段式'育种法"_s, u"2"_s, kOrg, u"DJ-01"_s, u"1"_s}));
    EXPECT_EQ(MainForm->cbYear->currentText(), u"2031"_s);
    EXPECT_EQ(currentKey(), u"2031000001"_s);
    // No page is marked complete and every control the lock covers is disabled.
    EXPECT_FALSE(lockState().contains(true));
    // The status line says why, and which page to complete first.
    EXPECT_EQ(MainForm->StatusBar1->text(), u"当前项目有未完成栏目：成果概况没有填完,请继续填写完成该项目！"_s);
}

// Choosing another category and leaving without saving, in either mode,
// leaves the main window on its category, record and marks.
TEST_F(FormNewTest, CancelledCategoryChangeLeavesTheMainWindowAlone)
{
    record(u"2009000001"_s, u"1"_s, u"城市供水管网监测"_s);
    record(u"2009000002"_s, u"2"_s, u"区域创新政策研究"_s);
    start();
    show(0, u"2009"_s, u"2009000001"_s);
    // Marks and command state are brought up to date first, so before holds the real state to
    // compare against.
    MainForm->UpdatePageStatus();
    MainForm->UpdateCommandState();
    const QList<bool> before = lockState();
    // Button2 asks before leaving. Answering Cancel here closes the dialog without storing.
    seams.expectMessage(u"退出并储存？"_s, platform::Cancel);
    run(&TMainForm::Button5Click, [&](TFormNew *f) {
        // Position 2 would store category "3". The main window's category must not follow it
        // before a save.
        pick(f, 2);
        EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 0);
        f->Button2->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(currentKey(), u"2009000001"_s);
    EXPECT_EQ(lockState(), before);
    // The stored category is unchanged, so nothing was written.
    EXPECT_EQ(at(u"2009000001"_s, {u"ITEM_CGLB"_s}), QStringList({u"1"_s}));
    seams.expectMessage(u"退出并储存？"_s, platform::Cancel);
    // The same holds for a new record with a name typed in.
    run(&TMainForm::Button1Click, [&](TFormNew *f) {
        pick(f, 1);
        f->edt_3->setText(u"水稻抗病育种"_s);
        f->Button2->click();
    });
    EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(currentKey(), u"2009000001"_s);
}

TEST_F(FormNewTest, SaveRefusesMissingItemsBadYearsAndTakenNames)
{
    record(u"2009000001"_s, u"1"_s, u"水稻抗病育种"_s);
    start();
    // Queued in the order the clicks below raise them: the empty year, 205 and 2051 out of range,
    // 20a9 not a number, then the blank name and the blank organisation.
    for (const char *text : {"年份不能为空！", "不能输入1900到2050外的年份！", "不能输入1900到2050外的年份！",
                             "不能输入非数字的字符！", "成果名称不能为空！", "成果第一完成单位不能为空！"})
        expectWarning(QString::fromUtf8(text));
    expectBox(u"已有同名项目!"_s, u"提示信息"_s, platform::Icon::Information);
    expectBox(u"退出并储存？"_s, u"提示信息"_s, platform::Icon::Information, platform::Cancel);
    run(&TMainForm::Button1Click, [&](TFormNew *f) {
        f->edt_3->setText(u"水稻抗病育种"_s);
        // 205 has only three digits yet fails the range check, while 20a9 fails the digit check
        // instead.
        for (const char *year : {"", "205", "2051", "20a9"}) {
            f->cbYear->setText(QLatin1String(year));
            f->Button1->click();
        }
        f->cbYear->setText(u"2009"_s);
        // A name of blanks only counts as empty.
        f->edt_3->setText(u"   "_s);
        f->Button1->click();
        f->edt_3->setText(u" 水稻抗病育种  "_s);
        f->edt_9->clear();
        f->Button1->click();
        f->edt_9->setText(kOrg);
        f->Button1->click(); // the trimmed name is taken
        // A refused save keeps the dialog open with what was typed.
        EXPECT_TRUE(f->isVisible());
        f->Button2->click(); // leave without saving
        EXPECT_FALSE(f->isVisible());
    });
    // Nothing typed at all: 存储 just closes.
    run(&TMainForm::Button1Click, [&](TFormNew *f) {
        // edt_9 starts with a proposed organisation. Clearing it leaves nothing typed, so no
        // warning is raised.
        f->edt_9->clear();
        f->Button1->click();
        EXPECT_FALSE(f->isVisible());
    });
    // Neither dialog stored a row.
    EXPECT_EQ(rows(u"kjcg"_s), QStringList{u"2009000001/."_s});
}

TEST_F(FormNewTest, FailedNewRecordLeavesNoPendingRowAndNoLock)
{
    // The current record is complete: nothing marked, nothing locked.
    Fields complete = {{u"ITEM_121"_s, u"2009-05-01"_s}};
    for (const char *f :
         {"ITEM_8", "ITEM_1", "ITEM_201", "ITEM_125", "ITEM_13_1", "ITEM_13", "ITEM_16", "ITEM_33", "ITEM_123",
          "ITEM_125_1", "ITEM_161", "ITEM_126", "ITEM_37", "ITEM_38", "ITEM_62", "ITEM_64", "ITEM_41", "ITEM_41_2"})
        complete.insert(QLatin1String(f), u"1"_s);
    record(u"2009000001"_s, u"1"_s, u"城市供水管网监测"_s, u"."_s, complete);
    // The persons row is seeded along with the filled fields for a record that counts as complete.
    subRow(u"cgwcr"_s, u"2009000001"_s);
    start();
    MainForm->UpdatePageStatus();
    // The assert requires UpdateCommandState to report true for this record before the baseline is
    // taken.
    ASSERT_TRUE(MainForm->UpdateCommandState());
    const QList<bool> before = lockState();
    // The failed save's box is expected with this caption and no icon.
    expectBox(QString(), u"提示"_s, platform::Icon::None);
    run(&TMainForm::Button1Click, [&](TFormNew *f) {
        f->edt_3->setText(u"高效节能电机控制技术"_s);
        f->edt_9->setText(kTooLong);
        f->Button1->click();
        EXPECT_TRUE(f->isVisible());
        // T_temp_out is back in browse state, so no half-inserted row is left pending for the next
        // save.
        EXPECT_EQ(DM->T_temp_out.state(), db::DatasetState::Browse);
        // Neither the page marks and locked controls nor the current record moved.
        EXPECT_EQ(lockState(), before);
        EXPECT_EQ(currentKey(), u"2009000001"_s);
        f->edt_9->setText(kOrg);
        // The retry with a fitting organisation goes through on the same dialog.
        f->Button1->click();
        EXPECT_FALSE(f->isVisible());
    });
    // The failed attempt left no row, and the stored record gets 2009000002, next after
    // 2009000001.
    EXPECT_EQ(rows(u"kjcg"_s, u"ITEM_3"_s),
              QStringList({u"2009000001/.=城市供水管网监测"_s, u"2009000002/.=高效节能电机控制技术"_s}));
}

TEST_F(FormNewTest, RenameInItsYearKeepsTheKeyAndRefusesAnotherRecordsName)
{
    record(u"2009000001"_s, u"1"_s, u"城市供水管网监测"_s);
    record(u"2009000002"_s, u"1"_s, u"水稻抗病育种"_s);
    // The persons row shows that renaming keeps sub-table rows on the same key.
    subRow(u"cgwcr"_s, u"2009000002"_s);
    start();
    show(0, u"2009"_s, u"2009000002"_s);
    run(&TMainForm::Button5Click, [&](TFormNew *f) {
        EXPECT_EQ(f->cbYear->text(), u"2009"_s);
        EXPECT_EQ(f->edt_3->text(), u"水稻抗病育种"_s);
        // Trimmed on save, as is the edt_120 value on the next line.
        f->edt_3->setText(u" 水稻抗病育种（二期） "_s);
        f->edt_120->setText(u" DJ-7 "_s);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible());
    });
    const QStringList renamed = {u"水稻抗病育种（二期）"_s, u"DJ-7"_s};
    EXPECT_EQ(at(u"2009000002"_s, {u"ITEM_3"_s, u"ITEM_120"_s}), renamed);
    EXPECT_EQ(rows(u"cgwcr"_s), QStringList{u"2009000002/."_s});
    EXPECT_EQ(currentKey(), u"2009000002"_s);

    // Its own name again is accepted; the other record's name is not, and
    // the list stays on the edited record.
    run(&TMainForm::Button5Click, [&](TFormNew *f) { f->Button1->click(); });
    expectBox(u"已有同名项目!"_s, u"提示信息"_s, platform::Icon::Information);
    run(&TMainForm::Button5Click, [&](TFormNew *f) {
        // With its trailing blank trimmed, the name equals 2009000001's. After the box the dialog
        // is closed and the record keeps its earlier values.
        f->edt_3->setText(u"城市供水管网监测 "_s);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(at(u"2009000002"_s, {u"ITEM_3"_s, u"ITEM_120"_s}), renamed);
    EXPECT_EQ(currentKey(), u"2009000002"_s);
}

TEST_F(FormNewTest, MoveToAnotherCategoryAndYearTakesTheRecordsOwnRowsAlong)
{
    const QString name = u"高效节能电机控制技术"_s;
    record(u"2009000002"_s, u"1"_s, name); // same key and name, another region
    // This region 37 record is the one moved. The category change clears ITEM_123 and ITEM_16 and
    // keeps ITEM_21.
    record(u"2009000002"_s, u"1"_s, name, u"37"_s,
           {{u"ITEM_123"_s, u"01"_s}, {u"ITEM_16"_s, u"1"_s}, {u"ITEM_21"_s, u"8"_s}});
    record(u"2010000003"_s, u"2"_s, u"区域创新政策研究"_s);
    // This key exists only in a sub-table, above kjcg's 2010000003.
    subRow(u"cgwcr"_s, u"2010000004"_s);
    const QStringList subs = {u"cgwcdw"_s, u"zlqk"_s, u"jdwyhmd"_s, u"cgwcr"_s};
    // Each sub-table holds the key in region 37 twice, around a region "." row. This checks that
    // only rows of the moved region are re-keyed and that file order is kept.
    for (const QString &sub : subs)
        for (const char *region : {"37", ".", "37"})
            subRow(sub, u"2009000002"_s, QLatin1String(region));
    start();
    show(0, u"2009"_s, u"2009000002"_s, u"37"_s);
    run(&TMainForm::Button5Click, [&](TFormNew *f) {
        // Position 1 stores category "2".
        pick(f, 1);
        f->cbYear->setText(u"2010"_s);
        f->edt_3->setText(name + u"（软科学版）"_s);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible());
    });
    const QString moved = u"2010000005"_s; // 2010000004 is taken by a persons row
    // Category "2" is stored, ITEM_123 and ITEM_16 are emptied, and ITEM_21 is kept as 8.
    EXPECT_EQ(at(moved, {u"ITEM_CGLB"_s, u"ITEM_123"_s, u"ITEM_16"_s, u"ITEM_21"_s}, u"37"_s),
              QStringList({u"2"_s, QString(), QString(), u"8"_s}));
    // The region "." record with the same key keeps its key and name.
    EXPECT_EQ(at(u"2009000002"_s, {u"ITEM_3"_s}), QStringList{name});
    for (const QString &sub : subs) {
        // Both region 37 rows carry the new key in place, and the region "." row keeps the old
        // one.
        QStringList want = {moved + u"/37"_s, u"2009000002/."_s, moved + u"/37"_s};
        if (sub == u"cgwcr"_s)
            want.prepend(u"2010000004/."_s);
        EXPECT_EQ(rows(sub), want) << sub.toStdString();
    }
    // The main window follows the moved record to its new category and year.
    EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(MainForm->cbYear->currentText(), u"2010"_s);
    EXPECT_EQ(currentKey(), moved);
    EXPECT_EQ(DM->Qrykjcg.fieldByName(u"NO"_s).asString(), u"1"_s);
}

TEST_F(FormNewTest, CategoryChangeEmptiesWhatTheNewCategoryDoesNotHave)
{
    struct Case {
        const char *key;
        // Positions in ComboBox1. The stored ITEM_CGLB is one more.
        int from, to;
        // ITEM_21 as seeded, and as expected after the change.
        const char *item21, *item21After;
    };
    const Case cases[] = {
        {"2009000001", 0, 1, "1", ""},  {"2009000002", 0, 1, "8", "8"}, {"2009000003", 1, 0, "4", ""},
        {"2009000004", 1, 0, "8", "8"}, {"2009000005", 1, 2, "4", "4"}, {"2009000006", 0, 0, "4", "4"},
    };
    const QStringList fields = {u"ITEM_CGLB"_s, u"ITEM_21"_s, u"ITEM_210"_s,
                                u"ITEM_200"_s,  u"ITEM_32"_s, u"ITEM_125_1"_s};
    for (const Case &c : cases)
        record(QLatin1String(c.key), QString::number(c.from + 1), u"成果"_s + QLatin1String(c.key), u"."_s,
               {{u"ITEM_21"_s, QLatin1String(c.item21)},
                {u"ITEM_210"_s, u"1"_s},
                {u"ITEM_200"_s, u"A01"_s},
                {u"ITEM_32"_s, u"110"_s},
                {u"ITEM_125_1"_s, u"1234567"_s}});
    start();
    for (const Case &c : cases) {
        show(c.from, u"2009"_s, QLatin1String(c.key));
        run(&TMainForm::Button5Click, [&](TFormNew *f) {
            pick(f, c.to);
            f->Button1->click();
        });
        // Moving into position 0 empties ITEM_210 and ITEM_200. Moving into another position
        // empties ITEM_32 and ITEM_125_1. Keeping the category empties neither pair. E.g.
        // 2009000003, position 1 to 0: ITEM_CGLB becomes "1", ITEM_210 and ITEM_200 are emptied,
        // ITEM_32 and ITEM_125_1 are kept, and ITEM_21 goes from "4" to empty.
        const bool toApplied = c.from != c.to && c.to == 0, toOther = c.from != c.to && c.to != 0;
        EXPECT_EQ(at(QLatin1String(c.key), fields),
                  QStringList({QString::number(c.to + 1), QLatin1String(c.item21After), toApplied ? QString() : u"1"_s,
                               toApplied ? QString() : u"A01"_s, toOther ? QString() : u"110"_s,
                               toOther ? QString() : u"1234567"_s}))
            << c.key;
    }
}

TEST_F(FormNewTest, FailedMovePutsTheRecordAndItsRowsBack)
{
    record(u"2009000001"_s, u"1"_s, u"城市供水管网监测"_s, u"."_s, {{u"ITEM_21"_s, u"1"_s}});
    // cgwcr gets two rows for the key, so the move has five sub-table rows to re-key.
    for (const QString &sub : {u"cgwcdw"_s, u"zlqk"_s, u"jdwyhmd"_s, u"cgwcr"_s, u"cgwcr"_s})
        subRow(sub, u"2009000001"_s);
    start();
    // Static so the captureless hook can reach it. It is reset on the next line because a
    // function-local static keeps its value between runs.
    static int writes; // the fifth row of the move cannot be written
    writes = 0;
    data::recordWriteHook = [] {
        // The engine error thrown here supplies the text of the second box below.
        if (++writes == 6)
            throw db::EngineError(u"磁盘已满"_s);
    };
    show(0, u"2009"_s, u"2009000001"_s);
    expectBox(QString(), u"提示"_s, platform::Icon::None); // the organisation does not fit
    expectBox(u"磁盘已满"_s, u"提示"_s, platform::Icon::None);
    expectBox(u"退出并储存？"_s, u"提示信息"_s, platform::Icon::Information, platform::Cancel);
    run(&TMainForm::Button5Click, [&](TFormNew *f) {
        pick(f, 2);
        f->cbYear->setText(u"2010"_s);
        // This first save fails before any record write, as writes stays 0.
        f->edt_9->setText(kTooLong);
        f->Button1->click();
        EXPECT_EQ(writes, 0);
        f->edt_9->setText(kOrg);
        f->edt_3->setText(u"城市供水管网在线监测"_s);
        // This save reaches the hook and fails at its sixth write.
        f->Button1->click();
        // After the failure the dialog stays open, and the main window still shows the old
        // category, year and record.
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 0);
        EXPECT_EQ(MainForm->cbYear->currentText(), u"2009"_s);
        EXPECT_EQ(currentKey(), u"2009000001"_s);
        f->Button2->click();
        EXPECT_FALSE(f->isVisible());
    });
    // The hook is shared state, so it is cleared before later tests write.
    data::recordWriteHook = nullptr;
    // Exactly six writes were attempted, and the failing one ended the move.
    EXPECT_EQ(writes, 6);
    // The name, category, ITEM_21 and every sub-table row are back as seeded, none left under a
    // 2010 key.
    EXPECT_EQ(rows(u"kjcg"_s, u"ITEM_3"_s), QStringList{u"2009000001/.=城市供水管网监测"_s});
    EXPECT_EQ(at(u"2009000001"_s, {u"ITEM_CGLB"_s, u"ITEM_21"_s}), QStringList({u"1"_s, u"1"_s}));
    for (const QString &sub : {u"cgwcdw"_s, u"zlqk"_s, u"jdwyhmd"_s})
        EXPECT_EQ(rows(sub), QStringList{u"2009000001/."_s}) << sub.toStdString();
    EXPECT_EQ(rows(u"cgwcr"_s), QStringList(2, u"2009000001/."_s));
}

TEST_F(FormNewTest, EditKeepsTheRecordsYearWhateverTheMainWindowShows)
{
    record(u"2008000001"_s, u"1"_s, u"城市供水管网监测"_s);
    record(u"2009000001"_s, u"1"_s, u"水稻抗病育种"_s);
    start();
    // The main window shows 2009, while the query below lists only the 2008 record.
    show(0, u"2009"_s);
    DM->OpenQuerySQL(DM->Qrykjcg, u"select * from kjcg where item_3 like '%管网%'"_s); // a search result
    run(&TMainForm::Button5Click, [&](TFormNew *f) {
        // The dialog takes the year from the record, not from the main window's year box.
        EXPECT_EQ(f->cbYear->text(), u"2008"_s);
        f->edt_3->setText(u"城市供水管网漏损监测"_s);
        f->Button1->click();
    });
    // The rename lands on 2008000001, and the key keeps its year.
    EXPECT_EQ(rows(u"kjcg"_s, u"ITEM_3"_s),
              QStringList({u"2008000001/.=城市供水管网漏损监测"_s, u"2009000001/.=水稻抗病育种"_s}));
    // The main window moves to the record's year.
    EXPECT_EQ(MainForm->cbYear->currentText(), u"2008"_s);
}

TEST_F(FormNewTest, YearEditLeavingAndClosing)
{
    start();
    const QString mainYear = MainForm->cbYear->currentText();
    expectWarning(u"不能输入1900到2050外的年份！"_s);
    expectWarning(u"成果第一完成单位不能为空！"_s);
    run(&TMainForm::Button1Click, [&](TFormNew *f) {
        // True while nothing has been changed since the dialog opened.
        EXPECT_TRUE(f->NewFormSaved);
        // The year takes digits only: anything else is refused at the key,
        // visibly and without a box.
        f->cbYear->clear();
        QSignalSpy refused(f->cbYear, &QLineEdit::inputRejected);
        // "a" and "b" are each rejected, giving two signals, and the text stays "20".
        QTest::keyClicks(f->cbYear, u"20ab"_s);
        EXPECT_EQ(f->cbYear->text(), u"20"_s);
        EXPECT_EQ(refused.size(), 2);
        // A paste containing a non-digit is refused whole, so the "1" does not get through either.
        QGuiApplication::clipboard()->setText(u"1x"_s);
        QTest::keyClick(f->cbYear, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->cbYear->text(), u"20"_s);
        // Typing in the dialog's year leaves the main window's year as it was.
        EXPECT_EQ(MainForm->cbYear->currentText(), mainYear);
        f->cbYear->setText(u"205"_s);
        // runHandler reports false for the exit handler with 205 in the box. This exit raises the
        // range warning expected above.
        EXPECT_FALSE(platform::runHandler(f, [f] { f->cbYearExit(); }));
        QStringList stepped;
        // The up-down stops at 2050 and 1900 and otherwise steps by one: 2009 up gives 2010.
        for (const auto &[from, button] :
             {std::pair{"2050", f->UpDown1->upButton()}, std::pair{"1900", f->UpDown1->downButton()},
              std::pair{"2009", f->UpDown1->upButton()}}) {
            f->cbYear->setText(QLatin1String(from));
            button->click();
            stepped << f->cbYear->text();
        }
        EXPECT_EQ(stepped, QStringList({u"2050"_s, u"1900"_s, u"2010"_s}));
        // The stepped year counts as a change.
        EXPECT_FALSE(f->NewFormSaved);
        f->close(); // refused while something is unsaved
        // Neither close nor reject shuts the dialog while a change is unsaved.
        f->reject();
        EXPECT_TRUE(f->isVisible());
        f->edt_3->setText(u"水稻抗病育种"_s);
        f->edt_9->clear();
        f->Button2->click(); // one of the two missing: its message, and stay
        EXPECT_TRUE(f->isVisible());
        f->edt_3->clear();
        // With both the name and the organisation empty, Button2 closes without a prompt and no
        // row is written.
        f->Button2->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_TRUE(rows(u"kjcg"_s).isEmpty());
}

} // namespace
