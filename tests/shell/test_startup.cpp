// Start-up over a real data folder: packing, the optional tables, a damaged
// table, the single copy, the splash and the main window's first showing.
#include "app/startup.h"
#include "base/error.h"
#include "data/dm.h"
#include "db/dataset.h"
#include "db/error.h"
#include "db/tablefile.h"
#include "platform/core/instance.h"
#include "platform/core/seams.h"
#include "seed_loader.h"
#include "shell/formwel.h"
#include "shell/mainform.h"
#include "support/fakeclock.h"
#include "support/seededfolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class StartupTest : public testsupport::SeededFolderTest {
protected:
    // Adds one row to the record table kjcg, with ITEM_4 as the key, ITEM_CGLB as the category,
    // ITEM_3 as the name and ITEM_DQDM fixed to ".". The tests below use keys whose first four
    // characters are a year, such as 2031000001.
    void addRecord(const QString &key, const QString &category, const QString &name)
    {
        add(QStringLiteral("kjcg"), {{QStringLiteral("ITEM_4"), key},
                                     {QStringLiteral("ITEM_DQDM"), QStringLiteral(".")},
                                     {QStringLiteral("ITEM_CGLB"), category},
                                     {QStringLiteral("ITEM_3"), name}});
    }
};

// Gives every packed table a deleted row, then checks that building the data module packs each one
// and leaves a consistent dBASE file behind.
TEST_F(StartupTest, PackingPurgesDeletedRowsOfEveryPackedTable)
{
    for (const QString &file : TDM::packedFiles()) {
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(file);
        t.open();
        const int before = t.recordCount();
        // Two blank rows are appended and the second is deleted, so each file holds a live row and
        // a deleted one. The count only rises by one because a deleted row is not counted.
        t.append();
        t.post();
        t.append();
        t.post();
        t.last();
        t.deleteRecord();
        ASSERT_EQ(t.recordCount(), before + 1) << file.toStdString();
    }
    // Building the data module does the packing and also sets the HasZtflh and HasXkfl flags and
    // DataPath, which the next lines check.
    DM = new TDM(data);
    EXPECT_TRUE(HasZtflh);
    EXPECT_TRUE(HasXkfl);
    EXPECT_TRUE(DM->Tztflh2.isActive());
    EXPECT_TRUE(DM->Txkfl2.isActive());
    EXPECT_TRUE(DM->Table1.databaseName() == DataPath);
    for (const QString &file : TDM::packedFiles()) {
        // Each table file is reopened from disk, apart from the module's open tables, so the check
        // sees what the pack actually wrote.
        auto store = db::TableFile::open(db::resolveFileName(data, file), false);
        EXPECT_FALSE(store->hasDeletedRows()) << file.toStdString();
        QFile f(store->path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(12);
        // In the dBASE header, bytes 8 and 9 hold the header length in little-endian order; for
        // example, 0x41 and 0x01 give 65 + 256 = 321. Bytes 4 to 7 hold the row count.
        const int headerLength = uchar(head[8]) | uchar(head[9]) << 8;
        const quint32 count =
            quint32(uchar(head[4]) | uchar(head[5]) << 8 | uchar(head[6]) << 16 | uchar(head[7]) << 24);
        EXPECT_EQ(int(count), store->rowCount()) << file.toStdString();
        // After the pack, the file holds the header, the rows and one end-of-file byte, so the row
        // count in the header matches the file's real length.
        EXPECT_EQ(f.size(), headerLength + qint64(store->rowCount()) * store->schema().recordLength + 1)
            << file.toStdString();
    }
}

// The two classification tables are optional: without them the flags are false and their table
// stays closed, while the record query and the data path are still set.
TEST_F(StartupTest, StartsWithoutTheOptionalClassificationTables)
{
    QFile::remove(db::resolveFileName(data, QStringLiteral("ztflh.dbf")));
    QFile::remove(db::resolveFileName(data, QStringLiteral("xkfl.dbf")));
    DM = new TDM(data);
    EXPECT_FALSE(HasZtflh);
    EXPECT_FALSE(HasXkfl);
    EXPECT_FALSE(DM->Tztflh2.isActive());
    EXPECT_TRUE(DM->Qrykjcg.isActive());
    EXPECT_EQ(DM->Table1.databaseName(), DataPath);
}

TEST_F(StartupTest, DamagedOrMissingRequiredTableStopsTheStartNamingIt)
{
    {
        // The required record table is overwritten with a few bytes that are far too short for a
        // table, which opening it has to reject.
        QFile f(db::resolveFileName(data, QStringLiteral("kjcg.DBF")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\x03\x7a\x0c\x08garbage");
    }
    try {
        DM = new TDM(data);
        // If construction returns, the damage went unnoticed.
        FAIL() << "a damaged table must stop the start";
    } catch (const db::EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("kjcg"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    // The constructor threw, so the assignment never happened and DM keeps its null value.
    EXPECT_EQ(DM, nullptr);

    // Required tables that are missing altogether must also stop the start. A module built on the
    // stack shows that this throws no matter where the module lives.
    QFile::remove(db::resolveFileName(data, QStringLiteral("kjcg.DBF")));
    QFile::remove(db::resolveFileName(data, QStringLiteral("zdxx.dbf")));
    EXPECT_THROW(TDM dm(data), db::EngineError);
}

TEST_F(StartupTest, SecondCopyEndsSilently)
{
    // The lock and the second copy meet in a runtime folder of this test, so
    // a copy of the program the user has running does not count.
    QTemporaryDir runtime;
    // This copy takes the single-instance lock first, in the test's own runtime folder.
    platform::SingleInstance first(AppTitle, runtime.path());
    ASSERT_TRUE(first.isFirst());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the child start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The child gets the same runtime folder, so it finds the lock this test holds and acts as the
    // second copy.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORVEL_BIN), {});
    // Waits at most 10 seconds; a second copy that does not quit on its own fails here.
    ASSERT_TRUE(p.waitForFinished(10000)) << "the second copy kept running";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Ending silently means exit code 0, a normal exit and nothing written to standard output.
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

TEST_F(StartupTest, SplashClosesOnItsTimerAndMainWindowKeepsItsSize)
{
    // With the fake clock, the splash's timer is driven by hand: at 4999 ms the splash is still
    // up, and one more millisecond closes it, so it lasts exactly 5000 ms.
    testsupport::FakeClock::activate(QDateTime(QDate(2026, 12, 8), QTime(9, 0)));
    Tformwel splash;
    splash.show();
    testsupport::FakeClock::advance(4999);
    EXPECT_TRUE(splash.isVisible());
    testsupport::FakeClock::advance(1);
    EXPECT_FALSE(splash.isVisible());

    TMainForm w;
    // The main window keeps a fixed 800x570 size: both a larger resize and showMaximized leave it
    // unchanged.
    w.resize(1024, 700);
    EXPECT_EQ(w.size(), QSize(800, 570));
    w.showMaximized();
    EXPECT_EQ(w.size(), QSize(800, 570));
    w.close();
}

TEST_F(StartupTest, FirstShowingFillsTheListsAndLocksWithoutOrganisation)
{
    testsupport::FakeClock::activate(QDateTime(QDate(2031, 3, 1), QTime(8, 0)));
    // The organisation page opens first because no organisation is stored. The seam answers it
    // with 0 at once, as if it were closed without saving.
    seams.onModal(QStringLiteral("Fpage4a"), [](QDialog *) { return 0; }); // shown first, left alone
    startWindows();
    // Empty record table: the year list holds the current year only.
    ASSERT_EQ(MainForm->cbYear->count(), 1);
    EXPECT_EQ(MainForm->cbYear->currentText(), QStringLiteral("2031"));
    EXPECT_EQ(MainForm->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(MainForm->ComboBox2->count(), DM->tblzdxx1.recordCount());
    EXPECT_GT(MainForm->Combobox3->count(), 1);
    // The last entry of Combobox3 is a single space.
    EXPECT_EQ(MainForm->Combobox3->itemText(MainForm->Combobox3->count() - 1), QStringLiteral(" "));
    EXPECT_TRUE(MainForm->Edit2->isHidden());
    // No organisation yet: the record commands stay locked.
    EXPECT_FALSE(MainForm->Button1->isEnabled());
    EXPECT_FALSE(MainForm->btn_page01->isEnabled());
    EXPECT_FALSE(MainForm->cbYear->isEnabled());
    EXPECT_TRUE(MainForm->Button2->isEnabled());
    EXPECT_TRUE(MainForm->BitBtn7->isEnabled());
    // The list query is built from category '1' and a LIKE on the year as the key prefix.
    EXPECT_EQ(ListSQL, QStringLiteral("select * from kjcg where item_cglb='1' and item_4 like '2031%'"));
    // Fails if any scripted seam answer was never used.
    seams.verifyAllUsed();
}

// Records present but no organisation: the first showing computes no
// completeness, so import, delete, search and restore stay usable.
TEST_F(StartupTest, WithoutOrganisationRecordsLeaveImportSearchAndRestoreUsable)
{
    testsupport::FakeClock::activate(QDateTime(QDate(2031, 3, 1), QTime(8, 0)));
    // Two records in different years and categories, but no organisation row.
    addRecord(QStringLiteral("2031000001"), QStringLiteral("1"), QStringLiteral("高效低噪声离心风机研制"));
    addRecord(QStringLiteral("2030000001"), QStringLiteral("2"), QStringLiteral("区域创新政策研究"));
    seams.onModal(QStringLiteral("Fpage4a"), [](QDialog *) { return 0; }); // shown first, left alone
    startWindows();
    for (QWidget *w : QList<QWidget *>{MainForm->BitBtn1, MainForm->Button4, MainForm->SpeedButton16,
                                       MainForm->SpeedButton26, MainForm->Button2, MainForm->BitBtn7})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Without an organisation no completeness is computed, so every page button still reads as
    // complete and blocks nothing.
    for (QPushButton *b : MainForm->pageButtons())
        EXPECT_TRUE(TMainForm::isPageComplete(b)) << b->objectName().toStdString();
    // Button1 stays locked all the same, as it does with no organisation.
    EXPECT_FALSE(MainForm->Button1->isEnabled());
    seams.verifyAllUsed();
}

// An error in the first showing ends the start after its message, as an
// error of the data module does: no half set-up main window.
// The start marks the current record's pages by the rule every later
// recomputation follows: a record without a project source starts with its
// project page incomplete and its commands locked, and the locked commands
// say why.
TEST_F(StartupTest, FirstShowingMarksTheCurrentRecordByTheOneCompletenessRule)
{
    // A complete record except that ITEM_126 is blanked, which must mark only its project page
    // (btn_page03) incomplete.
    addCompleteRecord(QStringLiteral("2010000001"), QStringLiteral("1"), QStringLiteral("高效节能电机控制技术"),
                      {{QStringLiteral("ITEM_126"), QString()}});
    // A person row for the same key, so that page is not the one left incomplete.
    add(QStringLiteral("cgwcr"), {{QStringLiteral("ITEM_4"), QStringLiteral("2010000001")},
                                  {QStringLiteral("ITEM_DQDM"), QStringLiteral(".")},
                                  {QStringLiteral("ITEM_180"), QStringLiteral("张伟")}});
    addOrganisation();
    startWindows();
    QList<bool> atStart;
    for (QPushButton *b : MainForm->pageButtons())
        atStart << TMainForm::isPageComplete(b);
    EXPECT_FALSE(TMainForm::isPageComplete(MainForm->btn_page03));
    EXPECT_TRUE(TMainForm::isPageComplete(MainForm->btn_page01));
    EXPECT_FALSE(MainForm->BitBtn4->isEnabled());
    // The locked command's tooltip names the incomplete page.
    EXPECT_EQ(MainForm->BitBtn4->toolTip(),
              QStringLiteral("当前项目有未完成栏目：课题立项，评价没有填完,请继续填写完成该项目！"));
    // Running the later recomputation again must reproduce the start's flags exactly, which shows
    // that both follow one rule.
    MainForm->UpdatePageStatus();
    MainForm->UpdateCommandState();
    QList<bool> again;
    for (QPushButton *b : MainForm->pageButtons())
        again << TMainForm::isPageComplete(b);
    EXPECT_EQ(again, atStart);
    seams.verifyAllUsed();
}

TEST_F(StartupTest, ErrorInTheFirstShowingEndsTheStart)
{
    createWindows(data);
    // The organisation step is replaced so that it throws during the first showing.
    MainForm->openOrganisation = [] { throw base::Error(QStringLiteral("无法读取单位情况")); };
    // The splash is accepted (1), so the start reaches the failing step.
    seams.onModal(QStringLiteral("formwel"), [](QDialog *) { return 1; });
    // The error's text is shown once with an OK button before the start gives up.
    seams.expectMessage(QStringLiteral("无法读取单位情况"), platform::Ok);
    EXPECT_FALSE(showMainWindow());
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_FALSE(MainForm->startEnded());
    seams.verifyAllUsed();
}

TEST_F(StartupTest, QtTextsAreChinese)
{
    // Installing Qt's own translations switches the locale to Chinese. The strings checked come
    // from Qt's dialog buttons and line-edit menu.
    ASSERT_TRUE(installQtTranslations());
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("是(&Y)"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("&Paste"));
}

TEST_F(StartupTest, YearListSkipsOnlyBadKeysAndListFollowsAFourDigitYear)
{
    // The record shown first is complete: the start leaves the commands on.
    addCompleteRecord(QStringLiteral("2010000001"), QStringLiteral("1"), QStringLiteral("高效节能电机控制技术"));
    add(QStringLiteral("cgwcr"), {{QStringLiteral("ITEM_4"), QStringLiteral("2010000001")},
                                  {QStringLiteral("ITEM_DQDM"), QStringLiteral(".")},
                                  {QStringLiteral("ITEM_180"), QStringLiteral("张伟")}});
    // A key with a non-digit in its year part is left out of the year list. The other keys give
    // the years 2010 and 2009, newest first.
    addRecord(QStringLiteral("20X9000001"), QStringLiteral("1"), QStringLiteral("键值有误的成果"));
    addRecord(QStringLiteral("2009000002"), QStringLiteral("1"), QStringLiteral("水稻抗病育种"));
    addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), QStringLiteral("城市供水管网监测"));
    addRecord(QStringLiteral("2009000003"), QStringLiteral("2"), QStringLiteral("区域创新政策研究"));
    addOrganisation();
    startWindows();
    QStringList years;
    for (int i = 0; i < MainForm->cbYear->count(); ++i)
        years << MainForm->cbYear->itemText(i);
    EXPECT_EQ(years, QStringList({QStringLiteral("2010"), QStringLiteral("2009")}));
    EXPECT_TRUE(MainForm->Button1->isEnabled());

    // Sets the year box's text, rebuilds the list through RefreshRecordList and returns the keys
    // the query now holds, in order.
    auto listed = [&](const QString &yearText) {
        MainForm->cbYear->setEditText(yearText);
        MainForm->RefreshRecordList(DM->Qrykjcg, MainForm->ComboBox1, MainForm->btn_page02, MainForm->cbYear);
        QStringList keys;
        for (DM->Qrykjcg.first(); !DM->Qrykjcg.eof(); DM->Qrykjcg.next())
            keys << DM->Qrykjcg.fieldByName(QStringLiteral("item_4")).asString();
        return keys;
    };
    // "2009年" lists the two category-1 records of 2009. The category-2 record and the bad key stay
    // out.
    EXPECT_EQ(listed(QStringLiteral("2009年")).size(), 2);
    // A quote, a wildcard or an empty text does not make a four-digit year, so each lists nothing;
    // no query text is built from them.
    EXPECT_TRUE(listed(QStringLiteral("20'9")).isEmpty());
    EXPECT_TRUE(listed(QStringLiteral("20%")).isEmpty());
    EXPECT_TRUE(listed(QString()).isEmpty());

    // Renumbering writes 1..n in list order into the file.
    listed(QStringLiteral("2009"));
    // With the 2009 list loaded, numbering writes 1 and 2. The on-disk check shows that
    // 2009000001, which comes second in the list, was stored with NO = 2.
    MainForm->RenumberList();
    QStringList numbers;
    for (DM->Qrykjcg.first(); !DM->Qrykjcg.eof(); DM->Qrykjcg.next())
        numbers << DM->Qrykjcg.fieldByName(QStringLiteral("NO")).asString();
    EXPECT_EQ(numbers, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    db::Table check;
    check.setDatabaseName(data);
    check.setTableName(QStringLiteral("kjcg"));
    check.open();
    ASSERT_TRUE(check.locate(QStringLiteral("ITEM_4"), QStringLiteral("2009000001")));
    EXPECT_EQ(check.fieldByName(QStringLiteral("NO")).asString(), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------
// Damaged tables and failed packs at start

class StartupDamageTest : public StartupTest {
protected:
    // One live record and one deleted one, so the start has a pack to do.
    void addLiveAndDeletedRecord()
    {
        // Two records are added and the last one is deleted, leaving one live row and one deleted
        // row in kjcg.
        addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), QStringLiteral("城市供水管网监测"));
        addRecord(QStringLiteral("2009000002"), QStringLiteral("1"), QStringLiteral("已删除的成果"));
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(QStringLiteral("kjcg"));
        t.open();
        t.last();
        t.deleteRecord();
    }
    // Path of a table file inside the test's data folder.
    QString file(const QString &name) const { return db::resolveFileName(data, name); }
    // Returns an empty array if the file cannot be opened.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // 400 persons, then all but the first 100 cut away: the header still
    // counts 400.  The record table gets a deleted row, so a start that
    // went on would pack it.
    QByteArray cutPersons()
    {
        {
            db::Table t;
            t.setDatabaseName(data);
            t.setTableName(QStringLiteral("cgwcr"));
            t.open();
            // 400 person rows, all for one key, each with a numbered name.
            for (int i = 0; i < 400; ++i) {
                t.append();
                t.fieldByName(QStringLiteral("ITEM_4")).setAsString(QStringLiteral("2009000001"));
                t.fieldByName(QStringLiteral("ITEM_180")).setAsString(QStringLiteral("完成人%1").arg(i));
                t.post();
            }
        }
        addLiveAndDeletedRecord();
        const QByteArray whole = bytes(file(QStringLiteral("cgwcr.DBF")));
        // Bytes 10 and 11 of the dBASE header hold the length of one record.
        const int headerLength = uchar(whole[8]) | uchar(whole[9]) << 8,
                  recLen = uchar(whole[10]) | uchar(whole[11]) << 8;
        // Keeps the header and the first 100 records and drops the rest together with the end
        // byte, while the header still counts 400.
        QByteArray cut = whole.left(headerLength + 100 * recLen);
        QFile f(file(QStringLiteral("cgwcr.DBF")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(cut);
        return cut;
    }
};

TEST_F(StartupDamageTest, DamagedTableStopsTheStartWithOneMessageAndNothingRewritten)
{
    const QByteArray cut = cutPersons();
    const QByteArray records = bytes(file(QStringLiteral("kjcg.DBF")));
    // The damage is reported once, with Yes and No. Answering No must stop the start.
    seams.expectMessage(QStringLiteral("数据表 cgwcr.DBF 已损坏"), [](const platform::MessageCall &c) {
        EXPECT_TRUE(c.text.contains(QStringLiteral("文件头记有 400 条记录，文件中只有 100 条")))
            << c.text.toStdString();
        EXPECT_TRUE(c.text.contains(QStringLiteral("没有整理或改写任何数据表"))) << c.text.toStdString();
        EXPECT_EQ(c.buttons, platform::Yes | platform::No);
        return int(platform::No);
    });
    // A refused start leaves neither module nor window, and both files stay byte for byte as
    // before, so kjcg's deleted row was never packed.
    EXPECT_FALSE(openDataAndWindows(data));
    seams.verifyAllUsed();
    EXPECT_EQ(seams.calls().size(), 1u);
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(bytes(file(QStringLiteral("cgwcr.DBF"))), cut);
    EXPECT_EQ(bytes(file(QStringLiteral("kjcg.DBF"))), records) << "nothing was packed";
}

TEST_F(StartupDamageTest, KeepingTheReadableRowsCopiesTheFolderFirstAndTheStartGoesOn)
{
    const QByteArray cut = cutPersons();
    // Answering Yes rewrites cgwcr from its readable rows, after a copy of the folder has been
    // made.
    seams.expectMessage(QStringLiteral("数据表 cgwcr.DBF 已损坏"), platform::Yes);
    QString backup;
    seams.expectMessage(QStringLiteral("数据表 cgwcr.DBF 已用能读出的记录重写"), [&](const platform::MessageCall &c) {
        // The backup folder follows the four-character marker "复制到：", up to the end of that line.
        const qsizetype at = c.text.indexOf(QStringLiteral("复制到："));
        backup = c.text.mid(at + 4).section(QLatin1Char('\n'), 0, 0);
        return int(platform::Ok);
    });
    ASSERT_TRUE(openDataAndWindows(data));
    seams.verifyAllUsed();
    ASSERT_FALSE(backup.isEmpty());
    // The copy holds the damaged file exactly as it was cut.
    EXPECT_EQ(bytes(db::resolveFileName(backup, QStringLiteral("cgwcr.DBF"))), cut)
        << "the copy keeps the damaged file";
    // 100 readable persons remain. kjcg shows a single row, since the deleted row is not counted.
    EXPECT_EQ(DM->TblCgwcr.recordCount(), 100);
    EXPECT_EQ(DM->Tblkjcg.recordCount(), 1) << "the start went on and packed";
    // The backup is made outside the temporary data folder, so the test removes it itself.
    QDir(backup).removeRecursively();
}

TEST_F(StartupDamageTest, FailedPackIsToldOnceAndTheStartGoesOn)
{
    addLiveAndDeletedRecord();
    // Something the pack cannot replace stands where its packed copy goes,
    // as a folder that cannot be written would stop it (tests run as root).
    const QString obstacle = file(QStringLiteral("kjcg.DBF")) + QStringLiteral(".pack-new");
    ASSERT_TRUE(QDir().mkpath(obstacle + QStringLiteral("/inside")));
    seams.expectMessage(QStringLiteral("启动时未能整理下列数据表"), [](const platform::MessageCall &c) {
        EXPECT_TRUE(c.text.contains(QStringLiteral("kjcg.DBF: 无法整理数据表 kjcg.DBF"))) << c.text.toStdString();
        // The failure uses the program's usual message caption.
        EXPECT_EQ(c.caption, MsgCaption);
        return int(platform::Ok);
    });
    ASSERT_TRUE(openDataAndWindows(data));
    seams.verifyAllUsed();
    EXPECT_EQ(seams.calls().size(), 1u);
    // The failed pack leaves the record query open, and the start goes on.
    EXPECT_TRUE(DM->Qrykjcg.isActive());
    EXPECT_EQ(DM->Tblkjcg.recordCount(), 1);
    QDir(obstacle).removeRecursively();
}

TEST_F(StartupDamageTest, DamagedStagingTablesAreEmptiedWithOneLineAndTheStartGoesOn)
{
    // A complete organisation row, so the start opens no organisation page.
    add(QStringLiteral("unit"), testsupport::completeOrganisation());
    addRecord(QStringLiteral("2009000001"), QStringLiteral("1"), QStringLiteral("城市供水管网监测"));
    const QByteArray records = bytes(file(QStringLiteral("kjcg.DBF")));
    // An import left its staging tables damaged: rows missing against the
    // count, and a file that is no table at all.
    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("kjcgtemp"), {{QStringLiteral("ITEM_4"), QStringLiteral("200900010%1").arg(i)},
                                         {QStringLiteral("ITEM_3"), QStringLiteral("来稿%1").arg(i)}});
    const QByteArray staged = bytes(file(QStringLiteral("kjcgtemp.DBF")));
    // Cuts the end byte and two records from the staging table, leaving a header that counts 3
    // rows over a single row.
    const int recLen = uchar(staged[10]) | uchar(staged[11]) << 8;
    QFile cut(file(QStringLiteral("kjcgtemp.DBF")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write(staged.left(staged.size() - 1 - 2 * qsizetype(recLen)));
    cut.close();
    // A zero-byte file stands where zlqktemp's table should be.
    QFile none(file(QStringLiteral("zlqktemp.DBF")));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly | QIODevice::Truncate));
    none.close();

    seams.expectMessage(QStringLiteral("请重新导入数据包"), [](const platform::MessageCall &c) {
        EXPECT_TRUE(c.text.contains(QStringLiteral("kjcgtemp.DBF"))) << c.text.toStdString();
        EXPECT_TRUE(c.text.contains(QStringLiteral("zlqktemp.DBF"))) << c.text.toStdString();
        // Both damaged staging tables are named in one line of text, with no newline.
        EXPECT_EQ(c.text.count(u'\n'), 0) << "one line";
        return int(platform::Ok);
    });
    ASSERT_TRUE(openDataAndWindows(data));
    seams.verifyAllUsed();
    EXPECT_EQ(seams.calls().size(), 1u);
    // Both staging tables are emptied and can be opened again as tables.
    for (const char *staging : {"kjcgtemp.DBF", "zlqktemp.DBF"}) {
        db::Table t;
        t.setDatabaseName(data);
        t.setTableName(QLatin1String(staging));
        t.open();
        EXPECT_EQ(t.recordCount(), 0) << staging;
    }
    EXPECT_EQ(DM->Tblkjcg.recordCount(), 1);
    EXPECT_EQ(bytes(file(QStringLiteral("kjcg.DBF"))), records) << "the saved records are not touched";
    // A second start finds clean staging tables and shows nothing more, so the call count stays at
    // 1.
    destroyWindows();
    ASSERT_TRUE(openDataAndWindows(data)) << "said once";
    EXPECT_EQ(seams.calls().size(), 1u);
}

TEST_F(StartupDamageTest, ARecordTableThatIsALinkIsListedAndNothingIsWrittenThroughIt)
{
    add(QStringLiteral("unit"), testsupport::completeOrganisation());
    for (int i = 1; i <= 3; ++i)
        addRecord(QStringLiteral("200900000%1").arg(i), QStringLiteral("1"), QStringLiteral("成果%1").arg(i));
    QTemporaryDir elsewhere;
    // The table and its memo file are moved out of the folder, and only kjcg.DBF is linked back to
    // its new place.
    for (const char *name : {"kjcg.DBF", "kjcg.dbt"})
        ASSERT_TRUE(QFile::rename(file(QLatin1String(name)), elsewhere.filePath(QLatin1String(name))));
    const QString target = elsewhere.filePath(QStringLiteral("kjcg.DBF"));
    ASSERT_TRUE(QFile::link(target, data + QStringLiteral("/kjcg.DBF")));
    const QByteArray before = bytes(target);

    ASSERT_TRUE(openDataAndWindows(data));
    seams.onModal(QStringLiteral("formwel"), [](QDialog *) { return 1; });
    // FormShow lists and numbers the records; the link target's bytes must stay the same.
    MainForm->FormShow(); // lists the year's records and numbers them
    EXPECT_EQ(DM->Qrykjcg.recordCount(), 3);
    EXPECT_EQ(bytes(target), before) << "the list numbering wrote through the link";

    // A save says why it cannot be.
    DM->Qrykjcg.first();
    DM->Qrykjcg.edit();
    DM->Qrykjcg.fieldByName(QStringLiteral("ITEM_3")).setAsString(QStringLiteral("改名"));
    // Posting an edit through the link throws. The message names the symbolic link and the
    // target's native path.
    try {
        DM->Qrykjcg.post();
        ADD_FAILURE() << "a post went through a link";
    } catch (const db::EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("符号链接"))) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(target))) << qPrintable(e.message());
    }
    // Cancelling the refused edit leaves the target unchanged.
    DM->Qrykjcg.cancel();
    EXPECT_EQ(bytes(target), before);
}

} // namespace
