// Reading the record to print from a data folder, as the print command does.
#include "data/dm.h"
#include "db/error.h"
#include "output/fill/fills.h"
#include "output/fill/printprep.h"
#include "output/fill/printrecord.h"
#include "output/layouts/pages.h"
#include "seed_loader.h"
#include "support/tablerows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder seeded from resources/seed, with a TDM built on it. The
// TDM is also published through the global DM.
class PrintRecordTest : public ::testing::Test {
protected:
    // The temporary folder and its contents go away with the fixture. It is declared before data
    // because members initialise in declaration order, and data's initialiser reads tmp.path().
    QTemporaryDir tmp;
    QString data = tmp.path() + QStringLiteral("/data");
    // The fixture owns the module; DM only borrows it and is cleared before the module is freed.
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        // Seeding comes before constructing TDM, so the seed tables are already in the folder it
        // is given.
        seed::seedDataFolder(QStringLiteral(SORVEL_SOURCE_DIR "/resources/seed"), data);
        dm = std::make_unique<TDM>(data);
        DM = dm.get();
    }
    void TearDown() override
    {
        // DM is nulled before dm is reset, so the global never points at a destroyed module.
        DM = nullptr;
        dm.reset();
    }
    // Rows are appended straight to the table files in the data folder through
    // testsupport::appendRow.
    void add(const QString &table, const testsupport::Cells &cells) { testsupport::appendRow(data, table, cells); }
    // Follows the print command's order: run the kjcg query, close the knowledge forms (an empty
    // result is expected), open the print lists, then read the record. The steps use EXPECT_*
    // because gtest's fatal ASSERT_* can only be used in functions that return void.
    output::PrintRecord readRecord()
    {
        dm->OpenQuerySQL(dm->Qrykjcg, QStringLiteral("select * from kjcg"));
        EXPECT_TRUE(output::closeKnowledgeForms(*dm).isEmpty());
        EXPECT_TRUE(output::openPrintLists(*dm));
        return output::readPrintRecord(*dm);
    }
};

} // namespace

// One kjcg record with its committee, persons and patent rows, read back as the print command
// would. The checks cover the record's values, the order of each list, rows of another record
// being left out, and the names looked up for the record's codes.
TEST_F(PrintRecordTest, ReadsRecordListsAndCodeNamesOnce)
{
    add(QStringLiteral("kjcg"), {{"ITEM_4", "2024000001"},
                                 {"ITEM_DQDM", "110"},
                                 {"ITEM_CGLB", "1"},
                                 {"ITEM_3", "桥面铺装"},
                                 {"ITEM_64", "11"},
                                 {"ITEM_63", "103"},
                                 {"ITEM_15", "110"},
                                 {"ITEM_12", "TP3"},
                                 {"ITEM_12_1", "ZZ9"},
                                 {"ITEM_46", "02"},
                                 {"ITEM_51", "1"},
                                 {"ITEM_121", "2024-05-18"}});
    // Rows go in with ITEM_190 as 1, 2, 3 but ITEM_194 as 3, 1, 2. The checks expect 主任 (rank 1)
    // first and 委员甲 (rank 3) last, so the committee follows ITEM_194, not ITEM_190 or insertion
    // order.
    for (auto [order, name, rank] : {std::tuple{"1", "委员甲", "3"}, {"2", "主任", "1"}, {"3", "副主任", "2"}})
        add(QStringLiteral("jdwyhmd"), {{"ITEM_4", "2024000001"},
                                        {"ITEM_DQDM", "110"},
                                        {"ITEM_190", order},
                                        {"ITEM_192", name},
                                        {"ITEM_194", rank}});
    // Row 2 is written before row 1, so persons[0] being 甲 shows the list is sorted by ITEM_187.
    // The third cgwcr row belongs to 2024000002 and must not count, which is why two persons are
    // expected.
    add(QStringLiteral("cgwcr"),
        {{"ITEM_4", "2024000001"}, {"ITEM_DQDM", "110"}, {"ITEM_187", "2"}, {"ITEM_180", "乙"}});
    add(QStringLiteral("cgwcr"),
        {{"ITEM_4", "2024000001"}, {"ITEM_DQDM", "110"}, {"ITEM_187", "1"}, {"ITEM_180", "甲"}});
    add(QStringLiteral("cgwcr"),
        {{"ITEM_4", "2024000002"}, {"ITEM_DQDM", "110"}, {"ITEM_187", "1"}, {"ITEM_180", "别人"}});
    add(QStringLiteral("zlqk"),
        {{"ITEM_4", "2024000001"}, {"ITEM_DQDM", "110"}, {"PATENT_NO", "ZL1"}, {"PATENT_ST", "2"}, {"PATENT_TY", "1"}});

    output::PrintRecord p = readRecord();
    EXPECT_TRUE(p.applied());
    // The field is stored as ITEM_3 but read back as item_3, so value() matches field names
    // without regard to case.
    EXPECT_EQ(p.value(QStringLiteral("item_3")), QStringLiteral("桥面铺装"));
    EXPECT_EQ(p.value(QStringLiteral("ITEM_51")), QStringLiteral("1;")); // closed by the print command
    EXPECT_EQ(p.value(QStringLiteral("ITEM_121")), QStringLiteral("2024-05-18"));
    EXPECT_EQ(p.value(QStringLiteral("ITEM_51_1")), QStringLiteral("3")); // derived from the granted patent
    // patent_ty is stored as "1" and comes back as "1;", the same form the print command gives
    // ITEM_51.
    EXPECT_EQ(p.value(QStringLiteral("patent_ty")), QStringLiteral("1;"));
    ASSERT_EQ(p.persons.size(), 2u);
    EXPECT_EQ(p.persons[0].value(QStringLiteral("ITEM_180")), QStringLiteral("甲"));
    ASSERT_EQ(p.committee.size(), 3u);
    EXPECT_EQ(p.committee[0].value(QStringLiteral("ITEM_192")), QStringLiteral("主任"));
    EXPECT_EQ(p.committee[2].value(QStringLiteral("ITEM_192")), QStringLiteral("委员甲"));
    ASSERT_EQ(p.patents.size(), 1u);
    EXPECT_EQ(p.province, QStringLiteral("北京市"));
    EXPECT_EQ(p.department, QStringLiteral("科学技术部"));
    EXPECT_EQ(p.subject1, QStringLiteral("数学"));
    // Both library codes are looked up. TP3 is found and kept, while ZZ9 from ITEM_12_1 yields an
    // empty library2 rather than the raw code.
    EXPECT_EQ(p.library1, QStringLiteral("TP3"));
    EXPECT_EQ(p.library2, QString()); // not in the library table
    EXPECT_EQ(p.investment, QStringLiteral("100～500万元"));
    EXPECT_TRUE(p.subjectError.isEmpty());
    EXPECT_TRUE(p.libraryError.isEmpty());
}

// Without the library table the applied-technology page 3 is refused with a
// message that names the folder looked in; the other family's page 3, which
// prints library codes as stored, is not.
TEST_F(PrintRecordTest, AMissingLibraryTableIsNamedWithItsFolderAndOnlyTheAppliedPageNeedsIt)
{
    // The library table has to be gone before a module opens the folder. So the fixture's module
    // is torn down, the file removed, and a new TDM built. The fixture's own TearDown runs again
    // at the end, and a second run only nulls DM and resets an already empty pointer.
    TearDown();
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("/ztflh.dbf")));
    dm = std::make_unique<TDM>(data);
    DM = dm.get();
    add(QStringLiteral("kjcg"),
        {{"ITEM_4", "2024000003"}, {"ITEM_DQDM", "110"}, {"ITEM_CGLB", "2"}, {"ITEM_12", "TP3"}, {"ITEM_15", "110"}});
    const output::PrintRecord p = readRecord();
    // The subject lookup still succeeds without ztflh.dbf; only libraryError is set.
    EXPECT_TRUE(p.subjectError.isEmpty());
    // The message carries the folder after cleanPath and toNativeSeparators, so on Windows it
    // shows backslashes.
    EXPECT_EQ(p.libraryError,
              QStringLiteral("在 %1 中找不到数据表 ztflh.dbf").arg(QDir::toNativeSeparators(QDir::cleanPath(data))));
    report::ReportForm page = layouts::buildPage(QStringLiteral("TrjPrint03"));
    // The basic-theory page 3 fill copies ITEM_12 as stored even though the library table is gone.
    output::fillBasic03(page, p);
    EXPECT_EQ(page.text(QStringLiteral("QR_item_12")), QStringLiteral("TP3"));
    report::ReportForm applied = layouts::buildPage(QStringLiteral("TyyPrint03"));
    // fillApplied03 must throw db::EngineError with exactly the text in libraryError. ADD_FAILURE
    // catches the case where it returns normally.
    try {
        output::fillApplied03(applied, p);
        ADD_FAILURE() << "the applied page printed without its library table";
    } catch (const db::EngineError &e) {
        EXPECT_EQ(e.message(), p.libraryError);
    }
}

// Codes holding a single quote or a star are used as lookup keys. The name lookups must come back
// empty without throwing, and "11*" must not match codes that start with 11. The person and patent
// rows, keyed by the quoted ITEM_4 and ITEM_DQDM, must still be found.
TEST_F(PrintRecordTest, CodesWithQuotesOrStarsFindNothingInsteadOfFailingOrMatchingAPrefix)
{
    add(QStringLiteral("kjcg"), {{"ITEM_4", "2024'0001"},
                                 {"ITEM_DQDM", "1'0"},
                                 {"ITEM_CGLB", "2"},
                                 {"ITEM_64", "1*"},
                                 {"ITEM_63", "'1"},
                                 {"ITEM_15", "11*"}});
    add(QStringLiteral("cgwcr"),
        {{"ITEM_4", "2024'0001"}, {"ITEM_DQDM", "1'0"}, {"ITEM_187", "1"}, {"ITEM_180", "甲"}});
    add(QStringLiteral("zlqk"),
        {{"ITEM_4", "2024'0001"}, {"ITEM_DQDM", "1'0"}, {"PATENT_NO", "ZL9"}, {"PATENT_ST", "1"}});
    output::PrintRecord p = readRecord();
    EXPECT_FALSE(p.applied());
    EXPECT_EQ(p.province, QString());
    EXPECT_EQ(p.department, QString());
    EXPECT_EQ(p.subject1, QString());
    ASSERT_EQ(p.persons.size(), 1u);
    ASSERT_EQ(p.patents.size(), 1u);
    EXPECT_EQ(p.patents[0].value(QStringLiteral("PATENT_NO")), QStringLiteral("ZL9"));
    // The expected literal starts with '#', is wrapped in single quotes, doubles the inner quote
    // and leaves '*' as it is.
    EXPECT_EQ(output::quotedLiteral(QStringLiteral("a'b*")), QStringLiteral("#'a''b*'"));
}
