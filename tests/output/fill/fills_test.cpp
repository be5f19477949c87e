// The fills' rules on small forms that carry just the named labels.
#include "output/fill/fills.h"
#include "report/layout.h"
#include "support/printsamples.h"

#include <gtest/gtest.h>

using namespace output;
using testsupport::emptyPrintRecord;
using testsupport::richPrintRecord;

namespace {

// Builds a form named "t" with a single Title band 100 high and stacks one label per name in rows
// 4 high from y = 0, so three names sit at y 0, 4 and 8. Every label starts as "placeholder",
// which means a fill that clears a label shows up as an empty text rather than as a leftover.
report::ReportForm labels(std::initializer_list<const char *> names)
{
    report::ReportForm f(QStringLiteral("t"));
    report::Band &b = f.addBand(report::BandKind::Title, 100);
    double y = 0;
    for (const char *n : names) {
        b.label(QLatin1String(n), {0, y, 100, 4}, QStringLiteral("placeholder"));
        y += 4;
    }
    return f;
}

// A list page: header, detail rows of 8 mm over `dataset`, optional summary, footer.
report::ReportForm listPage(const QString &dataset, double header, double summary)
{
    // The detail band is bound to `dataset`, and its one cell QRDBText1 reads ITEM_180. The tests
    // below count that cell's rows once the form is laid out.
    report::ReportForm f(QStringLiteral("list"));
    f.addBand(report::BandKind::ColumnHeader, header);
    f.addBand(report::BandKind::Detail, 8, dataset)
        .data(QStringLiteral("QRDBText1"), {0, 0, 40, 8}, QStringLiteral("ITEM_180"), dataset);
    // A summary band is added only for a positive height, and it is pinned to the page foot.
    // Passing 0 gives a list that ends with its detail rows.
    if (summary > 0)
        f.addBand(report::BandKind::Summary, summary).atPageFoot = true;
    // The footer carries two page numbers at the same place: the running number QRSysData1 with
    // prefix "10--" and the fixed label QRpage. The fills show exactly one of them, depending on
    // whether the list runs past one page.
    report::Band &foot = f.addBand(report::BandKind::PageFooter, 10);
    foot.pageNumber(QStringLiteral("QRSysData1"), {0, 0, 190, 8}, QStringLiteral("10--"));
    foot.label(QStringLiteral("QRpage"), {0, 0, 190, 8}, QStringLiteral("10"));
    return f;
}

} // namespace

TEST(PageFills, CutsAndCommitteeRowsClampAndPad)
{
    EXPECT_EQ(chars(QStringLiteral("20240518"), 7, 8), QStringLiteral("18"));
    EXPECT_EQ(chars(QStringLiteral("2024"), 5, 6), QString());
    EXPECT_EQ(chars(QStringLiteral("20245"), 5, 6), QStringLiteral("5"));
    EXPECT_EQ(chars(QString(), 1, 4), QString());
    // The committee list is padded to whole sheets. For the applied family that is 13 rows, then
    // 13 + 21 = 34, then 34 + 21 = 55. For the basic family it is 15, then 15 + 22 = 37. A count
    // on a boundary, such as 13 or 34, keeps that size.
    for (auto [n, rows] : {std::pair{0, 13}, {13, 13}, {14, 34}, {34, 34}, {35, 55}})
        EXPECT_EQ(committeeRows(n, Family::Applied), rows) << n;
    for (auto [n, rows] : {std::pair{0, 15}, {15, 15}, {16, 37}, {37, 37}})
        EXPECT_EQ(committeeRows(n, Family::Basic), rows) << n;
}

// ITEM_8, the period, is split into start year, start month, end year and end month. ITEM_121, the
// date, is split into year, month and day.
TEST(PageFills, CoverSplitsPeriodAndDateAndEmptiesThemForAnEmptyRecord)
{
    report::ReportForm f =
        labels({"item_8_1", "item_8_2", "item_8_3", "item_8_4", "item_121_1", "item_121_2", "item_121_3"});
    fillCover(f, richPrintRecord(true));
    QStringList got;
    for (const char *n : {"item_8_1", "item_8_2", "item_8_3", "item_8_4", "item_121_1", "item_121_2", "item_121_3"})
        got << f.text(QLatin1String(n));
    EXPECT_EQ(got, (QStringList{"2019", "03", "2023", "11", "2024", "05", "18"}));
    // A period stored with a dash keeps its end date.
    PrintRecord dashed = richPrintRecord(true);
    dashed.record.set(QStringLiteral("ITEM_8"), QStringLiteral("2019.03-2023.11"));
    // The same form f is filled again, so these checks also show that a second fill overwrites the
    // texts of the first.
    fillCover(f, dashed);
    EXPECT_EQ(f.text(QStringLiteral("item_8_3")), QStringLiteral("2023"));
    EXPECT_EQ(f.text(QStringLiteral("item_8_4")), QStringLiteral("11"));
    // With an empty record, every part of the period and the date is cleared, not left over from
    // the dashed record.
    fillCover(f, emptyPrintRecord(true));
    for (const char *n : {"item_8_1", "item_8_4", "item_121_1", "item_121_3"})
        EXPECT_EQ(f.text(QLatin1String(n)), QString()) << n;
}

TEST(PageFills, KeywordsSubjectsAndCheckMarksOfPage3)
{
    report::ReportForm f =
        labels({"item_14_1", "item_14_2", "item_14_3", "item_15", "item_15_1", "item_12", "item_12_1", "QL_ITEM_123_3",
                "QL_ITEM_123_7", "QL_ITEM_123_1", "QL_ITEM_124_1_06", "QL_ITEM_124_1_6", "QL_ITEM_2_2"});
    PrintRecord rec = richPrintRecord(true);
    // The keywords are split on ';' and each part is trimmed, so " 甲 " gives "甲". The third label
    // takes everything after the second separator unsplit, which is why it keeps the trailing ';'.
    rec.record.set(QStringLiteral("ITEM_14"), QStringLiteral(" 甲 ;乙;丙;"));
    fillApplied03(f, rec);
    EXPECT_EQ(f.text(QStringLiteral("item_14_1")), QStringLiteral("甲"));
    EXPECT_EQ(f.text(QStringLiteral("item_14_2")), QStringLiteral("乙"));
    EXPECT_EQ(f.text(QStringLiteral("item_14_3")), QStringLiteral("丙;"));
    EXPECT_EQ(f.text(QStringLiteral("item_15")), QStringLiteral("道路工程"));
    EXPECT_EQ(f.text(QStringLiteral("item_12_1")), QStringLiteral("TB33"));
    // Each check box is marked with √ when the stored code matches the box's name.
    // QL_ITEM_124_1_06 is marked while QL_ITEM_124_1_6 stays empty, so the code's leading zero is
    // part of the match.
    EXPECT_EQ(f.text(QStringLiteral("QL_ITEM_123_3")), QStringLiteral("√"));
    EXPECT_EQ(f.text(QStringLiteral("QL_ITEM_123_7")), QStringLiteral("√"));
    EXPECT_EQ(f.text(QStringLiteral("QL_ITEM_123_1")), QString());
    EXPECT_EQ(f.text(QStringLiteral("QL_ITEM_124_1_06")), QStringLiteral("√"));
    EXPECT_EQ(f.text(QStringLiteral("QL_ITEM_124_1_6")), QString());
    EXPECT_EQ(f.text(QStringLiteral("QL_ITEM_2_2")), QStringLiteral("√"));

    // Refilled for an empty record: nothing of the first one stays.
    fillApplied03(f, emptyPrintRecord(true));
    for (const char *n : {"item_14_1", "item_14_2", "item_14_3", "item_15", "item_12", "QL_ITEM_123_3", "QL_ITEM_2_2"})
        EXPECT_EQ(f.text(QLatin1String(n)), QString()) << n;

    // A classification table that could not be opened refuses the page
    // that looks codes up in it: both families look up subjects, only the
    // applied family library codes.
    PrintRecord broken = richPrintRecord(true);
    // Any non-empty subjectError makes both page-3 fills throw. The message text itself does not
    // matter to the check.
    broken.subjectError = QStringLiteral("xkfl.dbf 不存在");
    EXPECT_THROW(fillApplied03(f, broken), std::exception);
    EXPECT_THROW(fillBasic03(f, broken), std::exception);
    // With the subject error cleared, only the library error is left. That isolates the difference
    // between the two families.
    broken.subjectError.clear();
    broken.libraryError = QStringLiteral("ztflh.dbf 不存在");
    EXPECT_THROW(fillApplied03(f, broken), std::exception);
    EXPECT_NO_THROW(fillBasic03(f, broken));
}

TEST(PageFills, PatentRowsTakeTheFirstSixOfEachStatus)
{
    std::vector<const char *> names;
    report::ReportForm f = labels({"QL_zlqk_zlh_1", "QL_zlqk_zlm_1", "QL_zlqk_zlh_6", "QLL_zlqk_zlh_1",
                                   "QLL_zlqk_zlh_2", "QR_ITEM_34", "QRLabel44", "QRLabel45", "QL_patent_ty_1"});
    // The sample patents alternate between the two statuses. QL_ rows take patents 0, 2, 4 and so
    // on, and QLL_ rows take 1, 3 and so on, so the sixth QL_ row holds patent 10.
    PrintRecord rec = richPrintRecord(true, 0, 0, 0, 16); // 8 granted, 8 accepted
    fillApplied05(f, rec);
    EXPECT_EQ(f.text(QStringLiteral("QL_zlqk_zlh_1")), QStringLiteral("ZL20211034567%1.X").arg(0));
    EXPECT_EQ(f.text(QStringLiteral("QL_zlqk_zlh_6")), QStringLiteral("ZL20211034567%1.X").arg(10));
    EXPECT_EQ(f.text(QStringLiteral("QLL_zlqk_zlh_1")), QStringLiteral("ZL20211034567%1.X").arg(1));
    EXPECT_EQ(f.text(QStringLiteral("QR_ITEM_34")), QStringLiteral("2023.12.20"));
    EXPECT_EQ(f.text(QStringLiteral("QRLabel44")), QStringLiteral("100～500万元"));
    EXPECT_EQ(f.text(QStringLiteral("QL_patent_ty_1")), QStringLiteral("√"));

    // Eight patents of each status give two leftovers per status beyond the six rows. Each status
    // records one omission, and the second entry names the granted patents and which items were
    // lost.
    ASSERT_EQ(f.omitted().size(), 2u); // the seventh and eighth of each status
    EXPECT_EQ(f.omitted()[1].caption, QStringLiteral("已授权专利情况"));
    EXPECT_EQ(f.omitted()[1].lost, QStringLiteral("第7至8项专利"));

    // Refilling with a single patent clears the rows the earlier record used, and it also resets
    // the omission list.
    fillApplied05(f, richPrintRecord(true, 0, 0, 0, 1)); // one granted patent only
    EXPECT_EQ(f.text(QStringLiteral("QL_zlqk_zlh_6")), QString());
    EXPECT_EQ(f.text(QStringLiteral("QLL_zlqk_zlh_1")), QString());
    EXPECT_TRUE(f.omitted().empty()) << "nothing of the earlier record is named";
}

TEST(PageFills, ListsCopyRowsAddBlanksAndChooseTheFooterFromLaidOutPages)
{
    // One PrintLists is shared across all the fills below. Each fill replaces the dataset it owns.
    PrintLists lists;
    // 30 mm header, 8 mm rows, 40 mm summary, 10 mm footer: 237 mm under the
    // header; 24 rows fit with the summary, 25 do not.
    report::ReportForm persons = listPage(QStringLiteral("ClientDataSet2"), 30, 40);
    // With no persons, the list still holds one blank padding row. One page means the running
    // number is hidden and the fixed QRpage label is shown.
    fillPersons(persons, richPrintRecord(true, 0), lists, Family::Applied);
    EXPECT_EQ(lists.ClientDataSet2.rowCount(), 1);
    EXPECT_FALSE(persons.find(QStringLiteral("QRSysData1"))->visible);
    EXPECT_TRUE(persons.find(QStringLiteral("QRpage"))->visible);

    // 23 persons and the blank row fit with the summary; with 24 the blank
    // row gives way rather than push the summary onto a sheet of its own.
    fillPersons(persons, richPrintRecord(true, 23), lists, Family::Applied);
    EXPECT_EQ(report::layout(persons).pages[0].detailRows(), 24);
    EXPECT_TRUE(persons.find(QStringLiteral("QRpage"))->visible);
    // The dataset still holds the padding row at index 24, but the laid-out page shows only 24
    // rows. 25 rows would need 25 × 8 + 40 = 240, which is more than 237.
    fillPersons(persons, richPrintRecord(true, 24), lists, Family::Applied);
    EXPECT_EQ(lists.ClientDataSet2.rowCount(), 25);
    EXPECT_TRUE(lists.ClientDataSet2.isPadding(24));
    EXPECT_EQ(report::layout(persons).pageCount(), 1);
    EXPECT_EQ(report::layout(persons).pages[0].detailRows(), 24);

    // 25 persons: the last one goes over with the summary.
    fillPersons(persons, richPrintRecord(true, 25), lists, Family::Applied);
    report::Document doc = report::layout(persons);
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.pages[0].detailRows(), 24);
    EXPECT_GE(doc.pages[1].detailRows(), 1);
    EXPECT_TRUE(persons.find(QStringLiteral("QRSysData1"))->visible);
    EXPECT_FALSE(persons.find(QStringLiteral("QRpage"))->visible);
    EXPECT_EQ(doc.pages[1].text(QStringLiteral("QRSysData1")), QStringLiteral("10--2"));
    // Codes as texts; the last row blank.
    EXPECT_EQ(lists.ClientDataSet2.value(1, QStringLiteral("ITEM_181")), QStringLiteral("女"));
    EXPECT_EQ(lists.ClientDataSet2.value(0, QStringLiteral("ITEM_183")), QStringLiteral("正高"));
    EXPECT_EQ(lists.ClientDataSet2.value(0, QStringLiteral("ITEM_184")), QStringLiteral("硕士研究生"));
    EXPECT_EQ(lists.ClientDataSet2.value(0, QStringLiteral("ITEM_188")), QStringLiteral("否"));
    // Index 25 is the 26th row, the blank one after the 25 persons.
    EXPECT_EQ(lists.ClientDataSet2.value(25, QStringLiteral("ITEM_180")), QString());

    report::ReportForm committee = listPage(QStringLiteral("ClientDataSet1"), 30, 0);
    // 14 members is past the 13-row first size, so committeeRows pads the list to 34 rows. Rows 14
    // to 33 are padding.
    fillCommittee(committee, richPrintRecord(true, 0, 14), lists, Family::Applied);
    EXPECT_EQ(lists.ClientDataSet1.rowCount(), 34);
    EXPECT_EQ(lists.ClientDataSet1.value(0, QStringLiteral("ITEM_198")), QStringLiteral("中科院院士"));
    EXPECT_EQ(lists.ClientDataSet1.value(0, QStringLiteral("ITEM_193")), QStringLiteral("男"));
    EXPECT_EQ(lists.ClientDataSet1.value(14, QStringLiteral("ITEM_192")), QString());
    EXPECT_TRUE(lists.ClientDataSet1.isPadding(14));
    EXPECT_FALSE(lists.ClientDataSet1.isPadding(13));
    // 29 rows fit a page of this list: the padding does not start a second.
    EXPECT_FALSE(committee.find(QStringLiteral("QRSysData1"))->visible);
    // 30 real members exceed the 29 rows a page holds, so the running number is shown.
    fillCommittee(committee, richPrintRecord(true, 0, 30), lists, Family::Applied);
    EXPECT_TRUE(committee.find(QStringLiteral("QRSysData1"))->visible);

    report::ReportForm orgs = listPage(QStringLiteral("ClientDataSet3"), 30, 0);
    // Applied organisations are padded to eight rows, so three organisations are followed by five
    // blank rows starting at index 3.
    fillOrganisations(orgs, richPrintRecord(true, 0, 0, 3), lists, Family::Applied);
    EXPECT_EQ(lists.ClientDataSet3.rowCount(), 8);
    EXPECT_EQ(lists.ClientDataSet3.value(3, QStringLiteral("ITEM_170")), QString());
    EXPECT_TRUE(lists.ClientDataSet3.isPadding(3));
    // A basic record with ten organisations keeps the first eight. The eighth row's ITEM_176 reads
    // "8".
    fillOrganisations(orgs, richPrintRecord(false, 0, 0, 10), lists, Family::Basic);
    EXPECT_EQ(lists.ClientDataSet3.rowCount(), 8);
    EXPECT_EQ(lists.ClientDataSet3.value(7, QStringLiteral("ITEM_176")), QStringLiteral("8"));
    // Basic organisations are not padded, so three organisations give three rows.
    fillOrganisations(orgs, richPrintRecord(false, 0, 0, 3), lists, Family::Basic);
    EXPECT_EQ(lists.ClientDataSet3.rowCount(), 3);
}
