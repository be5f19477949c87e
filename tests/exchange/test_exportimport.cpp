/*
 * Tests Exporter and Importer end to end. Records added to a separate source folder are exported
 * into the outbox as cgsbqy.arj through FakeArchiver, whose members the tests read and rewrite.
 * They are then imported into the fixture's data folder. An import runs emptyStaging,
 * choosePackage, load (which fills kjcgtemp and the other temp tables), then optional work on
 * staged rows (duplicates, redate, remove, rename, delete), and finally save or saveOverwriting
 * into the main tables. The failure cases check what each step leaves behind: bad values, foreign
 * encodings, oversized members, a disk that fills mid-save or mid-redate through RLIMIT_FSIZE, old
 * package names, and packages written by other installations.
 */
#include "arjbuild.h"
#include "exchange/archiver.h"
#include "exchange/codeupdate.h"
#include "exchange/exporter.h"
#include "exchange/format.h"
#include "exchange/importer.h"
#include "exchangefixture.h"
#include "peerwriter.h"

#include "db/folder.h"
#include "db/gbk.h"
#include "platform/core/syserror.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace exchange;
using testsupport::FakeArchiver;
using testsupport::Fields;

namespace {

// Lossy GBK encoding of a string, used to build expected package bytes.
QByteArray gbk(const QString &s) { return db::gbk::encodeLossy(s); }

class ExportImport : public testsupport::ExchangeTest {
protected:
    // The export reads from this folder, apart from the fixture's data folder, which the import
    // writes into.
    QString source = tmp.filePath(QStringLiteral("source"));
    QString package() const { return outbox + QStringLiteral("/cgsbqy.arj"); }

    void SetUp() override
    {
        ExchangeTest::SetUp();
        data::layOutDataFolder(source);
        // The zdxx row maps code 2 of item_181 to a name. EXPERT.TXT carries that name after the
        // code, as the check at the end of the first test shows.
        add(source, QStringLiteral("zdxx"), {{"zddm", "item_181"}, {"xxdm", "2"}, {"xxmc", "女"}});
        add(source, QStringLiteral("unit"),
            {{"item_9", "登记单位"},
             {"unitcode", "9990001000"},
             {"unitlevel", "1"},
             {"studydirec", "说明\"一\"\r\n二"},
             {"endlevel", "1"}});
        add(source, QStringLiteral("unitexpert"),
            {{"unitcode", "9990001000"},
             {"item_187", "1"},
             {"item_180", "带头人"},
             {"item_181", "2"},
             {"item_124_1", "01"}});
    }

    // Exports the given source rows into the outbox.
    void exportRows(const QList<int> &rows)
    {
        // Row indexes refer to source's kjcg rows in table order. An ASSERT failure here ends only
        // this helper.
        Exporter ex(source, fake, prompt());
        ASSERT_TRUE(ex.exportRecords(outbox, rows));
    }
    QByteArray member(const QString &name) const
    {
        for (const auto &m : FakeArchiver::read(package()))
            if (m.first == name)
                return m.second;
        return QByteArray("<none>");
    }
    // Rewrites the whole package with one member's text replaced and the order of members kept.
    void replaceMember(const QString &name, const QByteArray &text)
    {
        auto members = FakeArchiver::read(package());
        for (auto &m : members)
            if (m.first == name)
                m.second = text;
        FakeArchiver::write(package(), members);
    }
    Importer importer() { return Importer(data, fake, prompt()); }
    // Staging is emptied first so that rows from an earlier load in the same test cannot mix with
    // the new ones.
    void loadPackage(Importer &im)
    {
        im.emptyStaging();
        ASSERT_TRUE(im.choosePackage(package()));
        ASSERT_TRUE(im.load());
    }
};

} // namespace

TEST_F(ExportImport, ExportWritesTheSevenMembersInTheirLayouts)
{
    addRecord(source, "2005000003", "甲成果", "单位A");
    addRecord(source, "2005000007", "乙成果", "单位A");
    addRecord(source, "2006000001", "丙成果", "单位B");
    // Rows are asked for in the order 1, 0, but the lines come out in table order: mains[0] is the
    // record at index 0.
    exportRows({1, 0});
    EXPECT_EQ(texts().last(), QStringLiteral("你已打包成功!文件在") + outbox + QStringLiteral("/cgsbqy.arj"));
    EXPECT_EQ(fake.list(package()), packageMembers());

    const QByteArray kjcg = member("KJCG.TXT");
    EXPECT_TRUE(kjcg.endsWith("\t\r\n"));
    // Every column but the table's last, each followed by a TAB.
    const auto mains = readExchangeText(kjcg, 106, "KJCG.TXT", LineStyle::TrailingTab);
    ASSERT_EQ(mains.size(), 2);
    EXPECT_THROW(readExchangeText(kjcg, 105, "KJCG.TXT", LineStyle::TrailingTab), FormatError);
    const int sjdc = data::schemaFor("kjcg").indexOf(u"ITEM_SJDC");
    // Position 22 holds the record key.
    EXPECT_EQ(mains[0].values[22], "2005000003");
    EXPECT_EQ(mains[1].values[22], "2005000007");
    // The package still carries mark "0", while the source rows read "1" afterwards. The mark is
    // set in the source, not written into the text.
    EXPECT_EQ(mains[0].values[sjdc], "0");
    EXPECT_EQ(mains[0].values[11], gbk("第一行\r\n第二行\t制表"));
    EXPECT_EQ(mains[0].values[105], ""); // TLinkManEm does not travel
    // The memo holds a CR LF and a TAB, so it travels quoted in the middle of the line.
    EXPECT_TRUE(kjcg.contains("\t\"" + gbk("第一行\r\n第二行\t制表") + "\"\t"));

    // Persons: ITEM_188 last as a flag, ITEM_NO left out.
    const QByteArray persons = member("CGWCR.TXT");
    const auto p = readExchangeText(persons, 11, "CGWCR.TXT", LineStyle::PlainLast);
    ASSERT_EQ(p.size(), 2);
    // The person line ends in the plain flag value 1 and CR LF, not in a trailing TAB.
    EXPECT_TRUE(persons.endsWith("\t1\r\n"));
    EXPECT_EQ(p[0].values[9], gbk("贡献\t大"));
    // The never-quoted last value of a sub-table is cleaned, not quoted.
    const auto orgs = readExchangeText(member("CGWCDW.TXT"), 9, "CGWCDW.TXT", LineStyle::PlainLast);
    ASSERT_EQ(orgs.size(), 2);
    EXPECT_EQ(orgs[0].values[8], gbk("末列 值"));
    EXPECT_EQ(readExchangeText(member("JDWYHMD.TXT"), 12, "J", LineStyle::PlainLast).size(), 2);
    EXPECT_EQ(readExchangeText(member("ZLQK.TXT"), 7, "Z", LineStyle::PlainLast).size(), 2);

    const QByteArray unit = member("UNIT.TXT");
    // The unit's last value is quoted with its inner quotes doubled: "说明""一""" followed by CR LF
    // and 二.
    EXPECT_TRUE(unit.endsWith(gbk("\"说明\"\"一\"\"\r\n二\"\r\n")));
    EXPECT_EQ(readExchangeText(unit, 26, "UNIT.TXT", LineStyle::QuotedLast).first().values[15], "9990001000");
    EXPECT_EQ(member("EXPERT.TXT"), gbk("9990001000\t1\t带头人\t2\t\t01\t女\r\n"));

    const auto marks = rows(source, "kjcg");
    EXPECT_EQ(marks[0]["ITEM_SJDC"], "1");
    EXPECT_EQ(marks[1]["ITEM_SJDC"], "1");
    EXPECT_EQ(marks[2]["ITEM_SJDC"], "0");
    // resetExportMarks sets every exported mark back to 0.
    Exporter(source, fake, prompt()).resetExportMarks();
    EXPECT_EQ(rows(source, "kjcg")[0]["ITEM_SJDC"], "0");
}

TEST_F(ExportImport, ExportQuestions)
{
    addRecord(source, "2005000003", "甲成果", "单位A");
    Exporter ex(source, fake, prompt());
    // With no rows chosen, the export asks whether to select all. No exports nothing, so packs
    // stays 0.
    answer("是否全部选择", kNo);
    EXPECT_FALSE(ex.exportRecords(outbox, {}));
    EXPECT_EQ(fake.packs, 0);
    answer("是否全部选择", kYes);
    EXPECT_TRUE(ex.exportRecords(outbox, {}));
    // The package from the previous export now exists. No leaves it and the pack count stays 1;
    // Yes overwrites it and the count goes to 2.
    answer("该路径存在上报文件", kNo);
    EXPECT_FALSE(ex.exportRecords(outbox, {0}));
    EXPECT_EQ(fake.packs, 1);
    answer("该路径存在上报文件", kYes);
    EXPECT_TRUE(ex.exportRecords(outbox, {0}));
    EXPECT_EQ(fake.packs, 2);
}

TEST_F(ExportImport, ImportIntoAnEmptyFolderGivesBackTheRecordsUnderNewKeys)
{
    addRecord(source, "2005000003", "甲成果", "单位A", "1");
    addRecord(source, "2005000007", "乙成果", "单位A", "2");
    exportRows({0, 1});
    // Rows some earlier failure left behind under a key of the year.
    add("zlqk", {{"ITEM_4", "2005000002"}, {"ITEM_DQDM", "."}, {"PATENT_NAM", "孤儿"}});
    Prompt p = prompt();
    QList<int> files;
    // Records the index of each file the importer names through the prompt.
    p.file = [&](int index) { files << index; };
    Importer im(data, fake, p);
    loadPackage(im);
    // Each file named while it is read and checked, and again while written.
    EXPECT_EQ(files, (QList<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(im.summaryCount(), QStringLiteral("记录条数:2条；"));
    EXPECT_EQ(im.summaryKinds(), QStringLiteral("其中：应用技术1条，基础理论0条，软科学1条。"));
    // Staged rows are numbered from 1 in NO.
    EXPECT_EQ(rows("kjcgtemp")[1]["NO"], "2");
    EXPECT_TRUE(im.duplicates().isEmpty());
    im.save();
    EXPECT_EQ(texts().last(), QStringLiteral("入库完毕!"));

    const auto before = rows(source, "kjcg");
    const auto after = rows("kjcg");
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0]["ITEM_4"], "2005000003"); // past the orphan's key: kept
    EXPECT_EQ(after[1]["ITEM_4"], "2005000004"); // the year's largest key plus one
    for (int i = 0; i < 2; ++i) {
        for (auto it = before[i].begin(); it != before[i].end(); ++it) {
            // These columns are skipped: ITEM_4 may be renumbered, ITEM_SJDC is the export mark,
            // NO is the staging number and TLINKMANEM does not travel.
            if (QStringList{"ITEM_4", "ITEM_SJDC", "NO", "TLINKMANEM"}.contains(it.key()))
                continue;
            EXPECT_EQ(after[i][it.key()], it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(after[i]["ITEM_DQDM"], ".");
    }
    for (const QString &sub :
         {QStringLiteral("cgwcr"), QStringLiteral("cgwcdw"), QStringLiteral("jdwyhmd"), QStringLiteral("zlqk")}) {
        auto got = rows(sub);
        // The orphan row comes first in zlqk, so after its removal each sub-table holds exactly
        // the two records' rows.
        if (sub == QLatin1String("zlqk"))
            got.removeFirst(); // the orphan
        ASSERT_EQ(got.size(), 2) << sub.toStdString();
        EXPECT_EQ(got[0]["ITEM_4"], "2005000003");
        EXPECT_EQ(got[1]["ITEM_4"], "2005000004");
    }
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_186"], QStringLiteral("贡献\t大"));
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_188"], "1");
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_NO"], "");
    EXPECT_EQ(rows("cgwcdw")[1]["ITEM_175"], QStringLiteral("末列 值"));
    EXPECT_EQ(rows("zlqk")[2]["PATENT_NAM"], QStringLiteral("专利乙成果"));
    // Each incoming person is also added to the cgwcrNew pool.
    EXPECT_EQ(rows("cgwcrNew").size(), 2);
    // A successful save empties the staging tables.
    EXPECT_TRUE(rows("kjcgtemp").isEmpty());
    EXPECT_TRUE(rows("cgwcrtemp").isEmpty());
    EXPECT_GT(progressCalls, 0);
}

TEST_F(ExportImport, NewKeysPassRowsLeftBehindAboveTheYearsRecords)
{
    addRecord(source, "2005000003", "甲成果", "单位A");
    addRecord(source, "2005000007", "乙成果", "单位A");
    addRecord(source, "2006000002", "丙成果", "单位A");
    exportRows({0, 1, 2});
    addRecord(data, "2005000001", "本地成果", "单位B");
    // A person row left behind well above the year's only record.
    add("cgwcr", {{"ITEM_4", "2005000060"}, {"ITEM_DQDM", "."}, {"ITEM_180", "孤儿"}});
    Importer im = importer();
    loadPackage(im);
    // A staged patent row astray under the first key of 2011.
    add("zlqktemp", {{"ITEM_4", "2011000001"}, {"ITEM_DQDM", "."}, {"PATENT_NAM", "孤儿"}});
    answer("确定要更改成果年份吗？", kYes);
    ASSERT_TRUE(im.redate(im.stagedRows()[2], "2011"));
    EXPECT_EQ(rows("kjcgtemp")[2]["ITEM_4"], "2011000002");
    EXPECT_TRUE(im.duplicates().isEmpty());
    im.save();

    QStringList keys;
    for (const auto &r : rows("kjcg"))
        keys << r["ITEM_4"] + "=" + r["ITEM_3"];
    EXPECT_EQ(keys,
              QStringList({"2005000001=本地成果", "2005000061=甲成果", "2005000062=乙成果", "2011000002=丙成果"}));
    QStringList persons;
    for (const auto &r : rows("cgwcr"))
        persons << r["ITEM_4"];
    EXPECT_EQ(persons, QStringList({"2005000001", "2005000060", "2005000061", "2005000062", "2011000002"}));
    // 4 rows in zlqk: the local record's and the three incoming ones. The stray staged row is left
    // behind.
    EXPECT_EQ(rows("zlqk").size(), 4); // the stray staged patent was not taken along
}

TEST_F(ExportImport, EmptyApprovalDateArrivesAsTodayAndPersonsMergeIntoThePool)
{
    // A valid date is kept. An empty date, or one with month 13, becomes the `today` given.
    EXPECT_EQ(arrivalApprovalDate("2005-03-01", today), "2005-03-01");
    EXPECT_EQ(arrivalApprovalDate("", today), "2026-12-08");
    EXPECT_EQ(arrivalApprovalDate("2005-13-01", today), "2026-12-08");
    addRecord(source, "2005000003", "甲成果", "单位A");
    add(source, "kjcg", {{"ITEM_4", "2005000004"}, {"ITEM_DQDM", "."}, {"ITEM_3", "无日期"}, {"ITEM_CGLB", "3"}});
    exportRows({0, 1});
    // The pool holds the person once already, and another name twice.
    add("cgwcrNew", {{"ITEM_180", "甲成果人"}, {"ITEM_185", "旧单位"}});
    Importer im = importer();
    loadPackage(im);
    EXPECT_EQ(rows("kjcgtemp")[1]["ITEM_121"], "2026-12-08");
    EXPECT_EQ(rows("kjcgtemp")[0]["ITEM_121"], "2005-03-01");
    im.save();
    const auto pool = rows("cgwcrNew");
    ASSERT_EQ(pool.size(), 1);
    EXPECT_EQ(pool[0]["ITEM_185"], ""); // overwritten by the incoming person
    EXPECT_EQ(pool[0]["ITEM_186"], QStringLiteral("贡献\t大"));
}

// The check finds staged records by name and first organisation, compared
// as stored: a quote or a pattern character in a name means nothing.
TEST_F(ExportImport, DuplicatesAreFoundByNameAndOrganisationThenDeletedOrRenamed)
{
    // Two records already in the data folder, both under organisation 单位. The staged records are
    // matched against them.
    add("kjcg",
        {{"ITEM_4", "2005000001"}, {"ITEM_DQDM", "."}, {"ITEM_3", "名'称X"}, {"ITEM_9", "单位"}, {"ITEM_CGLB", "1"}});
    add("kjcg",
        {{"ITEM_4", "2005000002"}, {"ITEM_DQDM", "."}, {"ITEM_3", "旧成果"}, {"ITEM_9", "单位"}, {"ITEM_CGLB", "1"}});
    // Of the four incoming records, only 旧成果/单位 and 名'称X/单位 match. The * is compared as a
    // character, and 别的单位 is another organisation.
    addRecord(source, "2005000003", "名'称*", "单位"); // a pattern character means nothing
    addRecord(source, "2005000004", "旧成果", "单位");
    addRecord(source, "2005000005", "名'称X", "单位");
    addRecord(source, "2005000006", "旧成果", "别的单位");
    answer("是否全部选择", kYes);
    exportRows({});
    Importer im = importer();
    loadPackage(im);
    const size_t before = asked.size();
    // Duplicates come back as staged rows in staged order.
    const QList<int> found = im.duplicates();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(im.stagedName(found[0]), QStringLiteral("旧成果"));
    EXPECT_EQ(im.stagedName(found[1]), QStringLiteral("名'称X"));
    im.removeStaged(found[0]);
    EXPECT_EQ(im.summaryCount(), QStringLiteral("记录条数:3条；"));
    EXPECT_EQ(rows("cgwcrtemp").size(), 3); // the deleted record's persons went with it
    // The new name no longer matches any stored record, so the next check finds nothing.
    im.renameStaged(found[1], QStringLiteral("名'称Y"));
    EXPECT_TRUE(im.duplicates().isEmpty());
    EXPECT_EQ(asked.size(), before); // the service asks nothing: the window does
    im.save();
    QStringList names;
    for (const auto &r : rows("kjcg"))
        names << r["ITEM_3"] + "/" + r["ITEM_4"];
    // The remaining staged records get 2005000003 to 2005000005 after the two local keys, in
    // staged order.
    EXPECT_EQ(names, (QStringList{"名'称X/2005000001", "旧成果/2005000002", "名'称*/2005000003", "名'称Y/2005000004",
                                  "旧成果/2005000005"}));
    // Every answer prepared in this test must have been used.
    EXPECT_TRUE(answers.empty());
}

TEST_F(ExportImport, DeletingAStagedRecordTakesItsRowsAndRenumbers)
{
    addRecord(source, "2005000003", "甲", "单位");
    addRecord(source, "2005000004", "乙", "单位");
    exportRows({0, 1});
    Importer im = importer();
    loadPackage(im);
    const QList<int> staged = im.stagedRows();
    // deleteStaged asks before it deletes. No returns false and keeps the row.
    answer("是否删除数据？", kNo);
    EXPECT_FALSE(im.deleteStaged(staged[0]));
    answer("是否删除数据？", kYes);
    EXPECT_TRUE(im.deleteStaged(staged[0]));
    const auto left = rows("kjcgtemp");
    ASSERT_EQ(left.size(), 1);
    // The remaining staged record is renumbered to 1, and only its own patent row is left in
    // zlqktemp.
    EXPECT_EQ(left[0]["NO"], "1");
    EXPECT_EQ(rows("zlqktemp").size(), 1);
    EXPECT_EQ(rows("zlqktemp")[0]["ITEM_4"], "2005000004");
}

TEST_F(ExportImport, OverwriteReplacesOnlyOnceTheNewRowsAreIn)
{
    addMainRecord("2005000001", "同名", "单位");
    addRecord(source, "2005000002", "同名", "单位");
    addRecord(source, "2005000003", "同名", "单位");
    // A record without a name is dropped at load and is counted neither as added nor as
    // overwritten.
    addRecord(source, "2005000009", "", "单位"); // no name: dropped, not counted
    addRecord(source, "2005000010", "新的", "单位");
    exportRows({0, 1, 2, 3});
    Importer im = importer();
    loadPackage(im);
    im.saveOverwriting();
    EXPECT_EQ(texts().last(), QStringLiteral("入库完毕！新增1条,覆盖2条。"));
    const auto main = rows("kjcg");
    QStringList keys;
    for (const auto &r : main)
        keys << r["ITEM_3"] + "/" + r["ITEM_4"];
    // The first overwrote the old record, the second the first's copy.
    EXPECT_EQ(keys, (QStringList{"同名/2005000003", "新的/2005000004"}));
    // Each sub-table holds rows of the two surviving keys only, so the rows of every overwritten
    // record went with it.
    for (const QString &sub :
         {QStringLiteral("cgwcr"), QStringLiteral("cgwcdw"), QStringLiteral("jdwyhmd"), QStringLiteral("zlqk")}) {
        QStringList subKeys;
        for (const auto &r : rows(sub))
            subKeys << r["ITEM_4"];
        EXPECT_EQ(subKeys, (QStringList{"2005000003", "2005000004"})) << sub.toStdString();
    }
}

TEST_F(ExportImport, AFailingRecordLeavesNoRowAndTheOthersAreSaved)
{
    addRecord(source, "2005000001", "短", "单位");
    addRecord(source, "2005000002", "很长很长的成果名称", "单位");
    addRecord(source, "2005000003", "另", "单位");
    exportRows({0, 1, 2});
    // This installation's patent table takes shorter names than the sender's.
    QFile::remove(data + "/zlqk.dbf");
    auto fields = data::schemaFor("zlqk").fields;
    fields[data::schemaFor("zlqk").indexOf(u"PATENT_NAM")].width = 10;
    db::TableFile::createFile(data + "/zlqk.dbf", fields);

    Importer im = importer();
    loadPackage(im);
    im.save();
    // The failed record is reported in a 提示 message, and the save goes on with the others.
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const testsupport::Asked &a) {
        return a.text.contains(QStringLiteral("成果“很长很长的成果名称”未能入库"))
               && a.caption == QStringLiteral("提示");
    }));
    QStringList names;
    for (const auto &r : rows("kjcg"))
        names << r["ITEM_3"];
    EXPECT_EQ(names, (QStringList{"短", "另"}));
    for (const QString &sub :
         {QStringLiteral("cgwcr"), QStringLiteral("cgwcdw"), QStringLiteral("jdwyhmd"), QStringLiteral("zlqk")})
        EXPECT_EQ(rows(sub).size(), 2) << sub.toStdString();
    QStringList persons;
    for (const auto &r : rows("cgwcr"))
        persons << r["ITEM_180"];
    // The persons of the failed record stay out of cgwcr and out of the pool.
    EXPECT_EQ(persons, (QStringList{"短人", "另人"}));
    EXPECT_EQ(rows("cgwcrNew").size(), 2);
}

TEST_F(ExportImport, OverwriteKeepsTheOldRecordWhenTheNewOneCannotBeSaved)
{
    // This installation's patent table takes shorter names than the sender's.
    QFile::remove(data + "/zlqk.dbf");
    auto fields = data::schemaFor("zlqk").fields;
    fields[data::schemaFor("zlqk").indexOf(u"PATENT_NAM")].width = 10;
    db::TableFile::createFile(data + "/zlqk.dbf", fields);
    // An existing record of the same name and organisation, with its own patent and person rows,
    // for the incoming record to overwrite.
    add("kjcg", {{"ITEM_4", "2005000001"},
                 {"ITEM_DQDM", "."},
                 {"ITEM_3", "很长很长的成果名称"},
                 {"ITEM_9", "单位"},
                 {"ITEM_CGLB", "1"}});
    add("zlqk", {{"ITEM_4", "2005000001"}, {"ITEM_DQDM", "."}, {"PATENT_NAM", "旧专利"}});
    add("cgwcr", {{"ITEM_4", "2005000001"}, {"ITEM_DQDM", "."}, {"ITEM_180", "旧人"}});
    addRecord(source, "2005000002", "很长很长的成果名称", "单位");
    exportRows({0});

    Importer im = importer();
    loadPackage(im);
    im.saveOverwriting();
    // The incoming patent name does not fit, so nothing is added or overwritten and the old record
    // keeps its patent and person rows.
    EXPECT_TRUE(texts().contains(QStringLiteral("入库完毕！新增0条,覆盖0条。")));
    const auto main = rows("kjcg");
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(main[0]["ITEM_4"], "2005000001");
    ASSERT_EQ(rows("zlqk").size(), 1);
    EXPECT_EQ(rows("zlqk")[0]["PATENT_NAM"], QStringLiteral("旧专利"));
    ASSERT_EQ(rows("cgwcr").size(), 1);
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_180"], QStringLiteral("旧人"));
    EXPECT_TRUE(rows("cgwcdw").isEmpty());
}

// A write that fails part way through a save (here the record table can
// grow by one row only, as on a disk that is full) takes back the rows of the
// record it was writing and stops the save at once: one message says why,
// how many records were saved and that the rest stay staged; with room again
// the same save takes the rest.
TEST_F(ExportImport, AWriteFailingMidSaveStopsItAndTheRestStaysStaged)
{
    addMainRecord("2004000001", "原有", "单位");
    addRecord(source, "2005000001", "乙", "单位");
    addRecord(source, "2005000002", "丙", "单位");
    addRecord(source, "2005000003", "丁", "单位");
    exportRows({0, 1, 2});
    Importer im = importer();
    loadPackage(im);

    const QString mainFile = db::resolveTablePath(data, "kjcg");
    QFile f(mainFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The header length sits in bytes 8–9 and the record length in bytes 10–11, little-endian.
    const QByteArray head = f.read(12);
    f.close();
    const qint64 headerLength = quint8(head[8]) | (quint8(head[9]) << 8);
    const qint64 recordLength = quint8(head[10]) | (quint8(head[11]) << 8);
    const qint64 size = QFileInfo(mainFile).size();
    // One row plus one end-mark byte after the header.
    ASSERT_EQ(size, headerLength + recordLength + 1); // one row and the end mark

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // One more row replaces the end mark and adds a new one, so the file grows by exactly
    // recordLength to reach the limit. The second new row's write then crosses it.
    tight.rlim_cur = rlim_t(size + recordLength); // room for exactly one more row
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const size_t before = asked.size();
    const bool saved = im.save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    // Exactly one message is added by the save. If not, the texts shown since are joined into the
    // failure output.
    ASSERT_EQ(asked.size(), before + 1) << texts().mid(qsizetype(before)).join('|').toStdString();
    EXPECT_EQ(asked.back().text, QStringLiteral("保存中止：%1。\n已保存1条成果，其余2条仍在暂存表中；"
                                                "腾出磁盘空间后可再按“保存”。")
                                     .arg(platform::systemErrorText(EFBIG)));
    EXPECT_EQ(asked.back().caption, QStringLiteral("提示"));
    const auto keys = [&](const QString &table) {
        QStringList out;
        for (const auto &r : rows(table))
            out << r["ITEM_3"] + r["ITEM_180"] + r["PATENT_NAM"] + "/" + r["ITEM_4"];
        return out;
    };
    EXPECT_EQ(keys("kjcg"), (QStringList{"原有/2004000001", "乙/2005000001"}));
    EXPECT_EQ(keys("kjcgtemp"), (QStringList{"丙/2005000002", "丁/2005000003"}));
    for (const QString &sub :
         {QStringLiteral("cgwcr"), QStringLiteral("cgwcdw"), QStringLiteral("jdwyhmd"), QStringLiteral("zlqk")}) {
        // Each sub-table holds rows for 原有 and 乙, and each staging table still holds its rows for
        // 丙 and 丁.
        EXPECT_EQ(rows(sub).size(), 2) << sub.toStdString();
        EXPECT_EQ(rows(sub + "temp").size(), 2) << sub.toStdString();
    }
    EXPECT_EQ(keys("cgwcrNew"), QStringList{"乙人/2005000001"});

    // With the limit lifted, the same staged rows save without reloading the package.
    ASSERT_TRUE(im.save());
    EXPECT_EQ(texts().last(), QStringLiteral("入库完毕!"));
    EXPECT_EQ(keys("kjcg"), (QStringList{"原有/2004000001", "乙/2005000001", "丙/2005000002", "丁/2005000003"}));
    EXPECT_EQ(keys("zlqk"),
              (QStringList{"专利原有/2004000001", "专利乙/2005000001", "专利丙/2005000002", "专利丁/2005000003"}));
    EXPECT_EQ(keys("cgwcrNew"), (QStringList{"乙人/2005000001", "丙人/2005000002", "丁人/2005000003"}));
    EXPECT_TRUE(rows("kjcgtemp").isEmpty());
}

TEST_F(ExportImport, AFailedLoadWritesNothing)
{
    addRecord(source, "2005000001", "甲", "单位");
    addRecord(source, "2005000002", "乙", "单位");
    exportRows({0, 1});
    const QByteArray persons = member("CGWCR.TXT");
    Importer im = importer();

    // A value its column cannot take, in the second person's line.
    QByteArray bad = persons;
    // The second person's line gets "one" where its value is "1" in a column that cannot take it.
    bad.replace("2005000002\t.\t1\t", "2005000002\t.\tone\t");
    replaceMember("CGWCR.TXT", bad);
    im.emptyStaging();
    ASSERT_TRUE(im.choosePackage(package()));
    EXPECT_FALSE(im.load());
    EXPECT_TRUE(texts().last().contains(QStringLiteral("CGWCR.TXT 第2行"))) << texts().last().toStdString();
    for (const QString &t : {QStringLiteral("kjcgtemp"), QStringLiteral("cgwcrtemp"), QStringLiteral("zlqktemp")})
        EXPECT_TRUE(rows(t).isEmpty()) << t.toStdString();

    // A malformed key is refused by the record's name.
    replaceMember("CGWCR.TXT", persons);
    QByteArray kjcg = member("KJCG.TXT");
    // The quote in the key makes it malformed. The message names the record 乙 and quotes the key.
    kjcg.replace("2005000002", "2005'00002");
    replaceMember("KJCG.TXT", kjcg);
    ASSERT_TRUE(im.choosePackage(package()));
    EXPECT_FALSE(im.load());
    EXPECT_TRUE(texts().last().contains(QStringLiteral("“乙”"))) << texts().last().toStdString();
    EXPECT_TRUE(texts().last().contains(QStringLiteral("2005'00002")));
    EXPECT_TRUE(rows("kjcgtemp").isEmpty());

    // A region code or a category that no record can have (the first
    // record's memo spans two lines, so the second starts on line 3).
    replaceMember("KJCG.TXT", member("KJCG.TXT").replace("2005'00002", "2005000002"));
    const QByteArray sound = member("KJCG.TXT");
    const auto &kjcgSchema = data::schemaFor("kjcg");
    // Three bad values are tried in turn on the second record, each rewritten into the package
    // through formatLine with its first 105 values.
    for (const auto &[column, value] :
         QList<QPair<const char16_t *, QByteArray>>{{u"ITEM_DQDM", "a'b"}, {u"ITEM_DQDM", ""}, {u"ITEM_CGLB", "*"}}) {
        auto parsed = readExchangeText(sound, 106, "KJCG.TXT", LineStyle::TrailingTab);
        QByteArray text;
        for (int i = 0; i < parsed.size(); ++i) {
            if (i == 1)
                parsed[i].values[kjcgSchema.indexOf(column)] = value;
            text += formatLine(parsed[i].values.mid(0, 105), LineStyle::TrailingTab);
        }
        replaceMember("KJCG.TXT", text);
        ASSERT_TRUE(im.choosePackage(package()));
        EXPECT_FALSE(im.load());
        EXPECT_TRUE(texts().last().contains(QStringLiteral("KJCG.TXT 第3行（“乙”）"))) << texts().last().toStdString();
        EXPECT_TRUE(texts().last().contains(QString::fromLatin1(value))) << texts().last().toStdString();
        EXPECT_TRUE(rows("kjcgtemp").isEmpty());
    }
    replaceMember("KJCG.TXT", sound);

    // More values than columns, an unclosed quote: file and line named.
    replaceMember("ZLQK.TXT", member("ZLQK.TXT") + "2005000001\t.\t2\tx\ty\t1\t1\textra\r\n");
    ASSERT_TRUE(im.choosePackage(package()));
    EXPECT_FALSE(im.load());
    EXPECT_TRUE(texts().last().contains(QStringLiteral("ZLQK.TXT 第3行"))) << texts().last().toStdString();
    EXPECT_TRUE(rows("kjcgtemp").isEmpty());

    // Fewer than five files.
    auto members = FakeArchiver::read(package());
    // Removes the second and third members. The load then refuses with a format message.
    members.erase(members.begin() + 1, members.begin() + 3);
    FakeArchiver::write(package(), members);
    ASSERT_TRUE(im.choosePackage(package()));
    EXPECT_FALSE(im.load());
    EXPECT_EQ(texts().last(), QStringLiteral("文件的格式不正确"));

    // A wrong package name is refused before anything is unpacked.
    const int before = fake.extracts;
    EXPECT_FALSE(im.choosePackage(outbox + "/other.arj"));
    EXPECT_EQ(texts().last(), QStringLiteral("请选择正确导入包,名字是CGSBQY.ARJ!"));
    EXPECT_EQ(fake.extracts, before);
}

TEST_F(ExportImport, RedatingMovesTheRecordWithItsRows)
{
    addRecord(source, "2005000003", "甲", "单位");
    addRecord(source, "2006000001", "乙", "单位");
    exportRows({0, 1});
    Importer im = importer();
    loadPackage(im);
    const QList<int> staged = im.stagedRows();
    answer("确定要更改成果年份吗？", kNo);
    // No leaves the record's key as it was.
    EXPECT_FALSE(im.redate(staged[0], "2010"));
    // A year that cannot be is refused before anything is asked.
    const qsizetype before = texts().size();
    EXPECT_FALSE(im.redate(staged[0], "20a0"));
    EXPECT_FALSE(im.redate(staged[0], "201"));
    EXPECT_EQ(texts().mid(before), QStringList(2, QStringLiteral("成果年份应为四位数字的年份！")));
    EXPECT_EQ(rows("kjcgtemp")[0]["ITEM_4"], "2005000003");
    answer("确定要更改成果年份吗？", kYes);
    // Spaces around the year are accepted.
    EXPECT_TRUE(im.redate(staged[0], " 2010 "));
    EXPECT_EQ(texts().last(), QStringLiteral("成果年份修改成功！"));
    answer("确定要更改成果年份吗？", kYes);
    EXPECT_TRUE(im.redate(staged[1], "2010"));
    // There were no 2010 keys, so the two records take 2010000001 and 2010000002 in the order they
    // were re-dated.
    EXPECT_EQ(rows("kjcgtemp")[0]["ITEM_4"], "2010000001");
    EXPECT_EQ(rows("kjcgtemp")[1]["ITEM_4"], "2010000002");
    for (const QString &sub : {QStringLiteral("cgwcrtemp"), QStringLiteral("cgwcdwtemp"), QStringLiteral("jdwyhmdtemp"),
                               QStringLiteral("zlqktemp")}) {
        EXPECT_EQ(rows(sub)[0]["ITEM_4"], "2010000001") << sub.toStdString();
        EXPECT_EQ(rows(sub)[1]["ITEM_4"], "2010000002") << sub.toStdString();
    }
    im.save();
    EXPECT_EQ(rows("zlqk")[1]["ITEM_4"], "2010000002");
}

// The disk runs full for a moment while a staged record is re-dated: its
// sub-rows have their new key, the record row is cut off a few bytes in
// (the file size limit lies there; when the write hits it the limit is
// lifted again, as when space is freed, so the rows can be put back).
// Every staging table is left as it was, on disk and as the cursors see it,
// and the record is named.
namespace {
// Kept in a global because a signal handler cannot capture the test's locals.
rlimit roomAgain{};
// On SIGXFSZ, restores the limit saved in roomAgain. errno is saved and put back so the failing
// write still reports its own error to its caller.
void freeSpace(int)
{
    const int saved = errno;
    setrlimit(RLIMIT_FSIZE, &roomAgain);
    errno = saved;
}
} // namespace

TEST_F(ExportImport, RedatingThatFailsPartWayLeavesEveryStagingTableAsItWas)
{
    addRecord(source, "2005000003", "甲", "单位");
    addRecord(source, "2006000001", "乙", "单位");
    exportRows({0, 1});
    Importer im = importer();
    loadPackage(im);
    const QList<int> staged = im.stagedRows();

    const QStringList tables{"kjcgtemp", "cgwcrtemp", "cgwcdwtemp", "jdwyhmdtemp", "zlqktemp"};
    // Reads the header length and record length of a staging table from its dBase header bytes
    // 8–11.
    const auto layout = [&](const QString &table) {
        QFile f(db::resolveTablePath(data, table));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(12);
        return QPair<qint64, qint64>(quint8(head[8]) | (quint8(head[9]) << 8),
                                     quint8(head[10]) | (quint8(head[11]) << 8));
    };
    const auto snapshot = [&] {
        QList<QByteArray> files;
        for (const QString &t : tables) {
            QFile f(db::resolveTablePath(data, t));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files << f.readAll();
        }
        return files;
    };
    const auto keys = [&] {
        QStringList out;
        for (const QString &t : tables)
            for (const auto &r : rows(t))
                out << t + ":" + r["ITEM_4"];
        return out;
    };
    const QList<QByteArray> bytesBefore = snapshot();
    const QStringList keysBefore = keys();

    // The second record's rows are the second row of every table; the
    // sub-tables' rows lie before the limit, the record row across it.
    const auto [mainHeader, mainLength] = layout("kjcgtemp");
    // The limit falls 5 bytes into kjcgtemp's second row, while every sub-table's second row ends
    // before it.
    const qint64 limit = mainHeader + mainLength + 5;
    for (const QString &t : tables.mid(1)) {
        const auto [header, length] = layout(t);
        ASSERT_LT(header + 2 * length, limit) << t.toStdString();
    }

    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &roomAgain), 0);
    // The handler lifts the limit at the first write that crosses it, so the writes that put the
    // rows back can succeed.
    auto *previous = std::signal(SIGXFSZ, freeSpace);
    rlimit tight = roomAgain;
    tight.rlim_cur = rlim_t(limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    answer("确定要更改成果年份吗？", kYes);
    const bool moved = im.redate(staged[1], "2010");
    setrlimit(RLIMIT_FSIZE, &roomAgain);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(moved);
    EXPECT_TRUE(
        texts().last().startsWith(QStringLiteral("成果“乙”（编号2006000001）的年份未能修改，暂存的数据已恢复原样：")))
        << texts().last().toStdString();
    EXPECT_EQ(asked.back().caption, QStringLiteral("提示"));
    EXPECT_EQ(keys(), keysBefore);
    const QList<QByteArray> bytesAfter = snapshot();
    // Every staging file is byte-identical to the snapshot taken before the re-dating.
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_TRUE(bytesAfter[i] == bytesBefore[i]) << tables[i].toStdString();

    // With room again the same re-dating goes through whole.
    answer("确定要更改成果年份吗？", kYes);
    EXPECT_TRUE(im.redate(staged[1], "2010"));
    for (const QString &t : tables)
        EXPECT_EQ(rows(t)[1]["ITEM_4"], "2010000001") << t.toStdString();
}

TEST_F(ExportImport, OldPackagesAreConvertedAndLoad)
{
    addRecord(source, "2005000003", "甲", "单位");
    exportRows({0});
    const QList<QPair<QString, QString>> old{{"KJCG", "KJCG.TXT"},
                                             {"CGDW", "CGWCDW.TXT"},
                                             {"CGWCR", "CGWCR.TXT"},
                                             {"JDMD", "JDWYHMD.TXT"},
                                             {"ZLQK", "ZLQK.TXT"}};
    QList<QPair<QString, QByteArray>> members;
    // Builds an old package whose members use the old prefixes plus "12.txt", named cgsb12.arj.
    for (const auto &o : old)
        members.append({o.first + "12.txt", member(o.second)});
    const QString oldPackage = outbox + "/cgsb12.arj";
    FakeArchiver::write(oldPackage, members);
    QFile::remove(package());

    Importer im = importer();
    // CGSB1234.ARJ and XGSB12.ARJ are refused by name. Only cgsb12.arj is converted, into
    // cgsbqy.arj with the five members under their current names.
    EXPECT_FALSE(im.convertOldPackage(outbox + "/CGSB1234.ARJ"));
    EXPECT_EQ(texts().last(), QStringLiteral("请选择正确文件,被改名的文件类似CGSBXXX.ARJ(XXX为数字)!"));
    EXPECT_FALSE(im.convertOldPackage(outbox + "/XGSB12.ARJ"));
    ASSERT_TRUE(im.convertOldPackage(oldPackage));
    EXPECT_EQ(texts().last(), QStringLiteral("你已改名成功!文件在") + outbox + QStringLiteral("/cgsbqy.arj"));
    EXPECT_EQ(fake.list(package()), (QStringList{"KJCG.TXT", "CGWCDW.TXT", "CGWCR.TXT", "JDWYHMD.TXT", "ZLQK.TXT"}));
    loadPackage(im);
    im.save();
    EXPECT_EQ(rows("kjcg").size(), 1);
    EXPECT_EQ(rows("zlqk").size(), 1);

    // A package already in the folder is asked about, as the export asks;
    // No leaves it, and nothing is unpacked.
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray converted = bytes(package());
    const int extracts = fake.extracts;
    // The converted package already exists. No leaves it, unpacks nothing, and the question
    // carries the caption 提示信息.
    answer(QStringLiteral("该路径存在上报文件！选择“是”该文件将被覆盖"), kNo);
    EXPECT_FALSE(im.convertOldPackage(oldPackage));
    EXPECT_EQ(asked.back().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(fake.extracts, extracts);
    EXPECT_EQ(bytes(package()), converted);

    // A package lacking a member says which, and the old one stays.
    members.removeLast();
    FakeArchiver::write(oldPackage, members);
    answer(QStringLiteral("该路径存在上报文件！"), kYes);
    EXPECT_FALSE(im.convertOldPackage(oldPackage));
    // The old package now lacks ZLQK12.TXT. The message names it and the converted package stays
    // as it was.
    EXPECT_TRUE(texts().last().contains(QStringLiteral("ZLQK12.TXT")));
    EXPECT_EQ(bytes(package()), converted);
    EXPECT_TRUE(answers.empty());
}

TEST_F(ExportImport, RealArjCarriesAPackageBetweenInstallations)
{
    if (!ArjArchiver::available())
        GTEST_SKIP() << "arj is not installed";
    addRecord(source, "2005000003", "甲成果", "单位A");
    addRecord(source, "2005000007", "乙成果", "单位A");
    ArjArchiver arj;
    ASSERT_TRUE(Exporter(source, arj, prompt()).exportRecords(outbox, {0, 1}));
    EXPECT_EQ(arj.list(package()), packageMembers());
    // After the export the outbox holds only the package; the member text files are gone.
    EXPECT_EQ(QDir(outbox).entryList(QDir::Files), QStringList{"cgsbqy.arj"}); // no text files left
    Importer im(data, arj, prompt());
    im.emptyStaging();
    ASSERT_TRUE(im.choosePackage(package()));
    ASSERT_TRUE(im.load());
    EXPECT_TRUE(im.duplicates().isEmpty());
    im.save();
    ASSERT_EQ(rows("kjcg").size(), 2);
    EXPECT_EQ(rows("kjcg")[1]["ITEM_13"], QStringLiteral("第一行\r\n第二行\t制表"));
    EXPECT_EQ(rows("cgwcr").size(), 2);
}

namespace {

// A row of `table` in column order, empty but for the named values, in
// GBK unless another encoding is given.
QList<QByteArray> peerRow(const QString &table, const QList<QPair<QString, QString>> &values,
                          QByteArray (*encode)(const QString &) = gbk)
{
    // Columns not named stay empty. `encode` turns each named value into bytes and defaults to
    // GBK, and utf8 is passed in to build packages in another encoding.
    const data::TableSchema &s = data::schemaFor(table);
    QList<QByteArray> row(s.fields.size());
    for (const auto &[field, value] : values)
        row[s.indexOf(field)] = encode(value);
    return row;
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// A package of records as another installation writes them: their main
// lines and person lines, the other members empty.
void writePeerPackage(const QString &path, const QByteArray &kjcg, const QByteArray &persons = {})
{
    // All seven members are present in package order, with empty content where none is given.
    FakeArchiver::write(path, {{"KJCG.TXT", kjcg},
                               {"CGWCDW.TXT", {}},
                               {"CGWCR.TXT", persons},
                               {"JDWYHMD.TXT", {}},
                               {"ZLQK.TXT", {}},
                               {"UNIT.TXT", {}},
                               {"EXPERT.TXT", {}}});
}

} // namespace

// A package as another installation writes it: values holding a bare LF,
// last values beginning with a quote, TABs and CR LF inside quotes, GBK
// text, a region code of all three characters its field holds.  Every
// value arrives as it was written.
TEST_F(ExportImport, APackageAsAnotherInstallationWritesItArrivesWhole)
{
    namespace peer = testsupport::peer;
    // The memo mixes CR LF, a TAB, quotes and a bare LF.
    const QString memo = QStringLiteral("第一段\r\n第二段，\"引号\"\t制表\n单独换行");
    const QByteArray kjcg = peer::mainLine(peerRow("kjcg", {{"ITEM_4", "2005000003"},
                                                            {"ITEM_DQDM", "110"},
                                                            {"ITEM_3", "外单位成果"},
                                                            {"ITEM_9", "外单位"},
                                                            {"ITEM_CGLB", "2"},
                                                            {"ITEM_121", "2005-03-01"},
                                                            {"ITEM_13", memo},
                                                            {"ITEM_14", "\"引号开头;关键词"},
                                                            {"ITEM_126", "两行\n名称"},
                                                            {"ITEM_45", "12.5"},
                                                            {"TLinkManEm", "never@sent"}}));
    const QByteArray orgs = peer::subLine(peerRow("cgwcdw", {{"ITEM_4", "2005000003"},
                                                             {"ITEM_DQDM", "110"},
                                                             {"ITEM_176", "1"},
                                                             {"ITEM_170", "协作\n单位"},
                                                             {"ITEM_175", "\"末列引号"}}));
    const QByteArray persons = peer::personLine(peerRow("cgwcr", {{"ITEM_4", "2005000003"},
                                                                  {"ITEM_DQDM", "110"},
                                                                  {"ITEM_187", "1"},
                                                                  {"ITEM_180", "张三"},
                                                                  {"ITEM_186", "贡献\t大"},
                                                                  {"ITEM_188", "1"},
                                                                  {"ITEM_NO", "9"}}));
    const QByteArray committee = peer::subLine(peerRow("jdwyhmd", {{"ITEM_4", "2005000003"},
                                                                   {"ITEM_DQDM", "110"},
                                                                   {"ITEM_190", "1"},
                                                                   {"ITEM_192", "委员"},
                                                                   {"ITEM_199", "\"\"两个\"引号"}}));
    const QByteArray patents = peer::subLine(peerRow("zlqk", {{"ITEM_4", "2005000003"},
                                                              {"ITEM_DQDM", "110"},
                                                              {"ITEM_NO", "1"},
                                                              {"PATENT_NAM", "专利\n名称"},
                                                              {"PATENT_TY", "1"}}));
    const QByteArray unit = peer::unitLine(
        peerRow("unit", {{"item_9", "外单位"}, {"unitcode", "1230001000"}, {"studydirec", "说明\"一\"\r\n二"}}));
    FakeArchiver::write(package(), {{"KJCG.TXT", kjcg},
                                    {"CGWCDW.TXT", orgs},
                                    {"CGWCR.TXT", persons},
                                    {"JDWYHMD.TXT", committee},
                                    {"ZLQK.TXT", patents},
                                    {"UNIT.TXT", unit},
                                    {"EXPERT.TXT", gbk("1230001000\t1\t专家\t1\t\t01\t男\r\n")}});
    Importer im = importer();
    loadPackage(im);
    EXPECT_EQ(rows("unittemp")[0]["STUDYDIREC"], QStringLiteral("说明\"一\"\r\n二"));
    im.save();

    const auto main = rows("kjcg");
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(main[0]["ITEM_4"], "2005000003");
    // The sender's region code 110 arrives as ".".
    EXPECT_EQ(main[0]["ITEM_DQDM"], ".");
    EXPECT_EQ(main[0]["ITEM_3"], QStringLiteral("外单位成果"));
    EXPECT_EQ(main[0]["ITEM_13"], memo);
    EXPECT_EQ(main[0]["ITEM_14"], QStringLiteral("\"引号开头;关键词"));
    EXPECT_EQ(main[0]["ITEM_126"], QStringLiteral("两行\n名称"));
    EXPECT_EQ(main[0]["ITEM_45"], "12.5");
    EXPECT_EQ(main[0]["TLINKMANEM"], "");
    EXPECT_EQ(rows("cgwcdw")[0]["ITEM_170"], QStringLiteral("协作\n单位"));
    EXPECT_EQ(rows("cgwcdw")[0]["ITEM_175"], QStringLiteral("\"末列引号"));
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_186"], QStringLiteral("贡献\t大"));
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_188"], "1");
    EXPECT_EQ(rows("cgwcr")[0]["ITEM_NO"], "");
    EXPECT_EQ(rows("jdwyhmd")[0]["ITEM_199"], QStringLiteral("\"\"两个\"引号"));
    EXPECT_EQ(rows("zlqk")[0]["PATENT_NAM"], QStringLiteral("专利\n名称"));
}

// A memo the tables could not hold (bytes that are no GBK text: UTF-8
// text among GBK, a zero byte, a lead byte without its second byte) or a
// byte 0x1A, which ends a memo in the memo file, is refused by the load
// before anything is staged, naming file, line and field; the staging table
// opens sound afterwards and a sound package loads.
TEST_F(ExportImport, AMemoNoTableCanHoldIsRefusedBeforeStaging)
{
    namespace peer = testsupport::peer;
    // The record's name ends in the key's last digit, so the message for the second record quotes
    // 外单位成果2.
    const auto record = [](const QString &key, const QByteArray &memo) {
        QList<QByteArray> row = peerRow("kjcg", {{"ITEM_4", key},
                                                 {"ITEM_DQDM", "110"},
                                                 {"ITEM_3", "外单位成果" + key.right(1)},
                                                 {"ITEM_9", "外单位"},
                                                 {"ITEM_CGLB", "1"},
                                                 {"ITEM_121", "2005-03-01"}});
        row[data::schemaFor("kjcg").indexOf(u"ITEM_13")] = memo;
        return peer::mainLine(row);
    };
    const QByteArray sound = record("2005000001", gbk("第一段\r\n第二段"));
    // Each bad memo is paired with the words its message must contain.
    const QList<QPair<QByteArray, QString>> memos{
        {gbk("摘要：") + QStringLiteral("第一段。").toUtf8(), QStringLiteral("不是GBK")},
        {gbk("前") + QByteArray(1, '\0') + gbk("后"), QStringLiteral("零字节")},
        {gbk("坏") + "\x81", QStringLiteral("不是GBK")},
        {gbk("第一行") + "\x1A" + gbk("第二行"), QStringLiteral("0x1A")},
    };
    Importer im = importer();
    for (const auto &[memo, why] : memos) {
        writePeerPackage(package(), sound + record("2005000002", memo));
        im.emptyStaging();
        ASSERT_TRUE(im.choosePackage(package()));
        EXPECT_FALSE(im.load());
        const QString text = texts().last();
        EXPECT_TRUE(text.contains(QStringLiteral("KJCG.TXT 第3行（“外单位成果2”）"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ITEM_13"))) << text.toStdString();
        EXPECT_TRUE(text.contains(why)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("导入包未导入"))) << text.toStdString();
        EXPECT_TRUE(rows("kjcgtemp").isEmpty());
    }
    writePeerPackage(package(), sound);
    ASSERT_TRUE(im.choosePackage(package()));
    ASSERT_TRUE(im.load());
    EXPECT_EQ(rows("kjcgtemp")[0]["ITEM_13"], QStringLiteral("第一段\r\n第二段"));
}

// The format carries GBK: a package written in UTF-8, whether its values
// would fit their fields or not, and a member that begins with a byte-order
// mark are named for what they are.  No byte is converted, nothing staged.
TEST_F(ExportImport, APackageInUtf8OrWithAByteOrderMarkIsRefusedSayingSo)
{
    namespace peer = testsupport::peer;
    const QList<QPair<QString, QString>> record{
        {"ITEM_4", "2005000003"}, {"ITEM_DQDM", "110"}, {"ITEM_3", "成果“甲”2.0 中文"},
        {"ITEM_9", "外单位"},     {"ITEM_CGLB", "1"},   {"ITEM_13", "摘要"}};
    const QByteArray person = peer::personLine(
        peerRow("cgwcr", {{"ITEM_4", "2005000003"}, {"ITEM_DQDM", "110"}, {"ITEM_180", "张三"}}, utf8));
    QList<QPair<QString, QString>> longer = record;
    // Sixty characters of 名: 120 bytes in GBK and 180 in UTF-8. The message must speak of UTF-8,
    // not of a value that does not fit.
    longer[2].second = QString(60, QChar(0x540D)); // 名 ×60: 120 bytes in GBK, 180 in UTF-8

    Importer im = importer();
    const auto refused = [&](const QByteArray &kjcg, const QByteArray &persons, const QString &says) {
        writePeerPackage(package(), kjcg, persons);
        im.emptyStaging();
        ASSERT_TRUE(im.choosePackage(package()));
        EXPECT_FALSE(im.load());
        const QString text = texts().last();
        EXPECT_TRUE(text.contains(says)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("GBK"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("放不下"))) << text.toStdString();
        EXPECT_TRUE(rows("kjcgtemp").isEmpty());
        EXPECT_TRUE(rows("cgwcrtemp").isEmpty());
    };
    // UTF-8 main line: the first line of KJCG.TXT is named.
    refused(peer::mainLine(peerRow("kjcg", record, utf8)), person, QStringLiteral("KJCG.TXT 第1行：文件是UTF-8编码的"));
    refused(peer::mainLine(peerRow("kjcg", longer, utf8)), {}, QStringLiteral("UTF-8"));
    const QByteArray inGbk = peer::mainLine(peerRow("kjcg", record));
    // A byte-order mark before GBK text is reported as a mark, and on the person member too.
    refused("\xEF\xBB\xBF" + inGbk, {}, QStringLiteral("KJCG.TXT 开头是UTF-8的字节顺序标记"));
    refused(inGbk, "\xEF\xBB\xBF" + person, QStringLiteral("CGWCR.TXT"));
}

// A name of 10 MB is refused by its field's width before anything quotes
// it, and the message quotes its head only.
TEST_F(ExportImport, AHugeValueIsRefusedWithAShortMessage)
{
    addRecord(source, "2005000003", "甲成果", "单位A");
    exportRows({0});
    QByteArray kjcg = member("KJCG.TXT");
    // A 10 MB name: the message stays under 600 characters and quotes only its head.
    const QByteArray huge(10 << 20, 'N');
    kjcg.replace(gbk("甲成果"), huge);
    replaceMember("KJCG.TXT", kjcg);
    Importer im = importer();
    im.emptyStaging();
    ASSERT_TRUE(im.choosePackage(package()));
    EXPECT_FALSE(im.load());
    const QString text = texts().last();
    EXPECT_LT(text.size(), 600) << text.left(600).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ITEM_3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("“NNNNNNNNNN"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("导入包未导入"))) << text.toStdString();
    EXPECT_TRUE(rows("kjcgtemp").isEmpty());
}

// The member sizes and the number of members a package's listing gives are
// judged before anything is unpacked (the archiver program here cannot even
// start), for import packages and code-table update packages alike.
TEST_F(ExportImport, AMemberTooLargeForAnyRealPackageIsRefusedBeforeUnpacking)
{
    // This path cannot be started, so every refusal below comes from the package's listing alone.
    ArjArchiver arj(QStringLiteral("/nonexistent/arj"));
    const auto write = [](const QString &path, const QList<testsupport::ArjEntry> &entries) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testsupport::buildArj(entries));
    };
    // The listing gives 1,000,000,000 bytes for JDWYHMD.TXT: 1e9 / 1,048,576 ≈ 953.7 MB, which is
    // over 256 MB.
    write(package(), {{"KJCG.TXT", "k\r\n"}, {"JDWYHMD.TXT", "small", 0, 0, 1000000000u}});
    Importer im(data, arj, prompt());
    EXPECT_FALSE(im.choosePackage(package()));
    EXPECT_TRUE(texts().last().contains(QStringLiteral("JDWYHMD.TXT解开后有953.7 MB，超过了允许的256.0 MB")))
        << texts().last().toStdString();
    EXPECT_FALSE(im.hasPackage());

    // Members each within the limit but together past it.
    const quint32 part = quint32(kMaxMemberBytes);
    // Two members at the per-member limit plus 1000 bytes add up to about 512 MB, which is refused
    // as a total.
    write(package(), {{"KJCG.TXT", "a", 0, 0, part}, {"CGWCR.TXT", "b", 0, 0, part}, {"ZLQK.TXT", "c", 0, 0, 1000}});
    EXPECT_FALSE(im.choosePackage(package()));
    EXPECT_TRUE(texts().last().contains(QStringLiteral("共有512.0 MB"))) << texts().last().toStdString();

    // More members than a package has reason to hold, each of them empty:
    // the count is bounded as the sizes are, and told at once.
    QList<testsupport::ArjEntry> many;
    for (const QString &m : packageMembers())
        many.append({m.toLatin1(), {}});
    // 20000 extra empty members plus the seven package members give 20007.
    for (int i = 0; i < 20000; ++i)
        many.append({"X" + QByteArray::number(i) + ".TXT", {}});
    write(package(), many);
    EXPECT_FALSE(im.choosePackage(package()));
    EXPECT_TRUE(texts().last().contains(QStringLiteral("压缩包中有20007个文件，导入包最多只能有%1个").arg(kMaxMembers)))
        << texts().last().toStdString();

    const QString update = outbox + "/LSBWB.ARJ";
    // The listing gives 300 MB for LSBW.TXT. The code-table update is refused the same way, and
    // its message says the table was not changed.
    write(update, {{"LSBW.TXT", "101\tx\r\n", 0, 0, 300u << 20}});
    EXPECT_FALSE(CodeUpdater(data, arj, prompt()).updateFromPackage(3, update));
    EXPECT_TRUE(texts().last().contains(QStringLiteral("LSBW.TXT解开后有300.0 MB"))) << texts().last().toStdString();
    EXPECT_TRUE(texts().last().contains(QStringLiteral("代码表未更改")));
}
