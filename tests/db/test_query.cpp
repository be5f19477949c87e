// Local SQL on real tables: the statements the program issues, ordering,
// live results edited while iterating, and cached updates applied through
// update objects.

#include "dbtestutil.h"

#include <QSet>

using namespace db;
using namespace dbtest;

namespace {

// Fixture that, before each test, creates six tables in the data folder and fills them through the
// shared test helpers. Each test therefore starts from the same rows in the same file order, and
// the expected lists below are written in that order.
class QueryTest : public DataFolder {
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        // One kjcg row has an empty NO, and two rows share ITEM_4 2009001 with different
        // ITEM_DQDM. The distinct, ordering and live-renumbering tests depend on these rows. For
        // example, ordering the ITEM_CGLB '1' rows by NO gives "", 1, 3, 4, 5, which is 2009003,
        // 2008015, 2009001, 2009004, 2005010.
        create("kjcg.DBF", {fld("NO", 'C', 3), fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("ITEM_3", 'C', 60),
                            fld("ITEM_CGLB", 'C', 1)});
        fill("kjcg", {"NO", "ITEM_4", "ITEM_DQDM", "ITEM_3", "ITEM_CGLB"},
             {{"3", "2009001", "110", QStringLiteral("新型节能测试装置的研制"), "1"},
              {"1", "2008015", "110", QStringLiteral("水稻高产栽培技术推广"), "1"},
              {"2", "2009002", "320", QStringLiteral("城市交通规划软科学研究"), "2"},
              {"", "2009003", "110", QStringLiteral("土壤重金属快速测试方法"), "1"},
              {"5", "2005010", "440", QStringLiteral("中药材质量测试标准"), "1"},
              {"4", "2009004", "110", QStringLiteral("桥梁健康监测系统"), "1"},
              {"6", "2009001", "320", QStringLiteral("新型节能测试装置的研制（推广）"), "2"}});
        create("cgwcdw.DBF", {fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("ITEM_176", 'N', 12, 2),
                              fld("ITEM_170", 'C', 80)});
        // ITEM_176 is numeric, and the 2009001/110 rows hold 2, 1, 10 and 2.5. Ordering by it must
        // give 1, 2, 2.5, 10, whereas ordering the same values as text would put 10 before 2.
        fill("cgwcdw", {"ITEM_4", "ITEM_DQDM", "ITEM_176", "ITEM_170"},
             {{"2009001", "110", "2", QStringLiteral("北京理工大学")},
              {"2009001", "110", "1", QStringLiteral("中国科学院力学研究所")},
              {"2009001", "320", "1", QStringLiteral("南京大学")},
              {"2009002", "320", "1", QStringLiteral("东南大学")},
              {"2009001", "110", "10", QStringLiteral("清华大学")},
              {"2009001", "110", "2.5", QStringLiteral("北京大学")}});
        create("jdwyhmd.DBF", {fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("ITEM_190", 'N', 12, 2),
                               fld("ITEM_192", 'C', 20), fld("ITEM_194", 'C', 14)});
        // ITEM_194 is a character field holding 3, 1, 2, 3 for the 2009001/110 rows. Ordering by
        // it is therefore by text, and the two rows holding 3 must keep their file order.
        fill("jdwyhmd", {"ITEM_4", "ITEM_DQDM", "ITEM_190", "ITEM_192", "ITEM_194"},
             {{"2009001", "110", "1", QStringLiteral("王建国"), "3"},
              {"2009001", "110", "2", QStringLiteral("李明"), "1"},
              {"2009001", "110", "3", QStringLiteral("张华"), "2"},
              {"2009001", "110", "4", QStringLiteral("赵强"), "3"},
              {"2009001", "320", "7", QStringLiteral("孙丽"), "1"},
              {"2009002", "320", "1", QStringLiteral("陈静"), "1"}});
        create("cgwcr.DBF", {fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("ITEM_187", 'N', 12, 2),
                             fld("ITEM_180", 'C', 20), fld("ITEM_NO", 'C', 3)});
        fill("cgwcr", {"ITEM_4", "ITEM_DQDM", "ITEM_187", "ITEM_180", "ITEM_NO"},
             {{"2009001", "110", "3", QStringLiteral("刘洋"), "1"},
              {"2009001", "110", "1", QStringLiteral("张伟"), "2"},
              {"2009002", "320", "1", QStringLiteral("李娜"), "1"},
              {"2009001", "110", "2", QStringLiteral("王芳"), "3"}});
        // The file is created with a mixed-case name, but it is filled and queried as "checkup".
        // The tests therefore pass only if that lower-case name reaches this file.
        create("CheckUp.dbf", {fld("ID", 'C', 10), fld("BUTTON", 'C', 2), fld("LB", 'C', 1)});
        fill("checkup", {"ID", "BUTTON", "LB"},
             {{"item_3", "01", "a"}, {"item_5", "01", "1"}, {"item_9", "02", "2"}, {"item_11", "03", "a"}});
        // Two of the four rows have ITEM_4 'K' and ITEM_DQDM 'D'. Both the select and the delete
        // tests use that pair.
        create("zlqktemp.dbf", {fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("PATENT_NO", 'C', 16)});
        fill("zlqktemp", {"ITEM_4", "ITEM_DQDM", "PATENT_NO"},
             {{"K", "D", "ZL200910001"},
              {"K", "E", "ZL200910002"},
              {"K", "D", "ZL200910003"},
              {"L", "D", "ZL200910004"}});
    }

    // Builds a query that is bound to the fixture folder but not opened, and sets the parameters
    // in list order. The caller owns the returned object.
    std::unique_ptr<Query> query(const QString &sql, const QList<QPair<QString, QString>> &params = {})
    {
        auto q = std::make_unique<Query>();
        q->setDatabaseName(folder());
        q->setSQL(sql);
        for (const auto &p : params)
            q->setParam(p.first, p.second);
        return q;
    }
    // Opens the statement and flattens the named fields of each row through rowsOf. The query is
    // destroyed when the helper returns.
    QStringList select(const QString &sql, const QStringList &fields, const QList<QPair<QString, QString>> &params = {})
    {
        auto q = query(sql, params);
        q->open();
        return rowsOf(*q, fields);
    }
    // Returns what execSQL reports; the delete tests compare this with the number of rows removed.
    int exec(const QString &sql) { return query(sql)->execSQL(); }
};

// The names differ in case from the placeholders they fill (:item_dqdm is given as ITEM_DQDM). The
// list-page tests therefore pass only if parameter names match regardless of case.
const QList<QPair<QString, QString>> record2009001 = {{"item_4", "2009001"}, {"ITEM_DQDM", "110"}};

TEST_F(QueryTest, SelectionsOfTheProgram)
{
    // Without an order by clause, rows come back in file order, including both 2009001 rows.
    EXPECT_EQ(select("select * from kjcg", {"ITEM_4"}),
              QStringList({"2009001", "2008015", "2009002", "2009003", "2005010", "2009004", "2009001"}));
    EXPECT_EQ(select("select item_4 from kjcg order by item_4 desc", {"item_4"}),
              QStringList({"2009004", "2009003", "2009002", "2009001", "2009001", "2008015", "2005010"}));
    // Distinct drops the second 2009001; otherwise the result is the same as the descending list
    // above.
    EXPECT_EQ(select("select distinct item_4 from kjcg order by item_4 desc", {"ITEM_4"}),
              QStringList({"2009004", "2009003", "2009002", "2009001", "2008015", "2005010"}));
    // 2009002 and the second 2009001 are excluded because their ITEM_CGLB is '2'. That leaves
    // three rows, in file order.
    EXPECT_EQ(select("select * from kjcg where item_cglb='1' and item_4 like '2009%'", {"ITEM_4"}),
              QStringList({"2009001", "2009003", "2009004"}));
    // Of the three rows above, only the titles of 2009001 and 2009003 contain the searched word,
    // so 2009004 drops out.
    EXPECT_EQ(
        select(QStringLiteral(
                   "select * from kjcg where  (item_3 like '%测试%' ) and (item_cglb='1' and item_4 like '2009%')"),
               {"ITEM_4"}),
        QStringList({"2009001", "2009003"}));
    EXPECT_EQ(select("select * from checkup where lb='a' or lb='1'", {"ID"}),
              QStringList({"item_3", "item_5", "item_11"}));
    // The literal 'K' is followed directly by "and" with no space, so the literal must end at its
    // closing quote.
    EXPECT_EQ(select("select * from zlqktemp where item_4='K'and item_dqdm='D'", {"PATENT_NO"}),
              QStringList({"ZL200910001", "ZL200910003"}));

    // The list pages' statements, glued from their pieces exactly as written.
    EXPECT_EQ(select(QString("select *  from  cgwcdw  where  item_4=:item_4") + "and  item_dqdm=:item_dqdm"
                         + "order  by  item_176 ",
                     {"ITEM_176", "ITEM_170"}, record2009001),
              QStringList({QStringLiteral("1|中国科学院力学研究所"), QStringLiteral("2|北京理工大学"),
                           QStringLiteral("2.5|北京大学"), QStringLiteral("10|清华大学")}));
    // The table is named with a capital letter here, and the 320 row (ITEM_190 7) is excluded by
    // the ITEM_DQDM parameter.
    EXPECT_EQ(select(QString("select *  from  Jdwyhmd  where  item_4=:item_4") + "and  item_dqdm=:item_dqdm"
                         + "order  by  item_190",
                     {"ITEM_192"}, record2009001),
              QStringList(
                  {QStringLiteral("王建国"), QStringLiteral("李明"), QStringLiteral("张华"), QStringLiteral("赵强")}));
    // Text order on ITEM_194 gives 1, 2, 3, 3. The two rows holding 3 appear in the order they
    // have in the file.
    EXPECT_EQ(select(QString("select *  from  jdwyhmd  where  item_4=:item_4") + "and  item_dqdm=:item_dqdm"
                         + "order  by  item_194",
                     {"ITEM_192"}, record2009001),
              QStringList(
                  {QStringLiteral("李明"), QStringLiteral("张华"), QStringLiteral("王建国"), QStringLiteral("赵强")}));
    // The ITEM_187 values 3, 1, 2 sort to 1, 2, 3. The 2009002 row is filtered out.
    EXPECT_EQ(select(QString("select *  from  cgwcr  where  item_4=:item_4") + "and  item_dqdm=:item_dqdm"
                         + "order  by  item_187 ",
                     {"ITEM_180"}, record2009001),
              QStringList({QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("刘洋")}));
}

// Distinct keeps the first row of each value in the order the rows come,
// sorted or not, skips deleted rows, and stays quick over many rows.
TEST_F(QueryTest, DistinctKeepsFirstOfEachValue)
{
    // The values appear in first-seen order, not sorted: 110 first occurs in row one, 320 in row
    // three and 440 in row five.
    EXPECT_EQ(select("select distinct item_dqdm from kjcg", {"ITEM_DQDM"}), QStringList({"110", "320", "440"}));
    EXPECT_EQ(select("select distinct item_cglb from kjcg order by item_cglb", {"ITEM_CGLB"}), QStringList({"1", "2"}));
    {
        // The cursor lives only inside this block, so it is destroyed before the query below runs.
        // Moving to the second record lands on 2008015.
        auto t = open("kjcg");
        t->first();
        t->next(); // the only 2008 record
        t->deleteRecord();
    }
    // Before the delete, both 2008015 and 2005010 are below '2009'. With 2008015 deleted, only
    // 2005010 remains.
    EXPECT_EQ(select("select distinct item_4 from kjcg where item_4 < '2009'", {"ITEM_4"}), QStringList({"2005010"}));

    create("many.DBF", {fld("K", 'C', 8)});
    {
        auto t = open("many");
        t->setCountAtFlush(true);
        // 7919 and 3000 share no factor, so the first 3000 values of i cover every residue once,
        // and the remaining 27000 rows only repeat them. The first keys are 0, then 7919 % 3000 =
        // 1919, then 15838 % 3000 = 838.
        for (int i = 0; i < 30000; ++i) {
            t->append();
            t->fieldByName("K").setAsString(QString::number((i * 7919) % 3000));
            t->post();
        }
    }
    const QStringList keys = select("select distinct k from many", {"K"});
    ASSERT_EQ(keys.size(), 3000);
    EXPECT_EQ(keys.mid(0, 3), QStringList({"0", "1919", "838"}));
    const QStringList sorted = select("select distinct k from many order by k desc", {"K"});
    ASSERT_EQ(sorted.size(), 3000);
    // K is a character field, so the keys compare as text. "999" beats "2999" on the first
    // character, and "0" sorts last.
    EXPECT_EQ(sorted.first(), "999");
    EXPECT_EQ(sorted.last(), "0");
}

TEST_F(QueryTest, MaxGivesOneRowNullOverNothing)
{
    auto top = query("select max(item_4) from kjcg where item_4 like'2009%'");
    top->open();
    ASSERT_EQ(top->recordCount(), 1);
    EXPECT_EQ(top->field(0).asString(), "2009004");
    // This query filters on ITEM_4 only, so the 320 row counts. The maximum of 1, 2, 3, 4 and 7 is
    // 7.
    auto q = query("select  max(item_190)  from  jdwyhmd  where  item_4=:item_4", {{"ITEM_4", "2009001"}});
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->field(0).asString(), "7");
    EXPECT_EQ(q->field(0).asInteger(), 7);
    EXPECT_THROW(q->edit(), EngineError) << "computed rows are read-only";

    // No row matches, yet the aggregate still yields exactly one row, and its field is null.
    auto none = query("select max(item_4) from kjcg where item_4 like'1999%'");
    none->open();
    ASSERT_EQ(none->recordCount(), 1);
    EXPECT_TRUE(none->field(0).isNull());
}

TEST_F(QueryTest, LongOrChainOfFiveHundredTerms)
{
    // The four rows are appended after the existing six. K501 lies outside the 500-term chain, so
    // K7, K250 and K500 come back in file order.
    fill("cgwcdw", {"ITEM_4", "ITEM_170"}, {{"K7", "a"}, {"K250", "b"}, {"K501", "c"}, {"K500", "d"}});
    // The chain starts from the false term 1=0, so only the or terms can select a row.
    QString sql = "select * from CGWCDW where 1=0";
    for (int i = 1; i <= 500; ++i)
        sql += QStringLiteral(" or item_4='K%1'").arg(i);
    EXPECT_EQ(select(sql, {"ITEM_4"}), QStringList({"K7", "K250", "K500"}));
}

TEST_F(QueryTest, DeleteStatements)
{
    // The two added K rows bring the table to nine rows. The delete, whose literal sits after a
    // newline, must remove exactly those two and leave the original seven.
    fill("kjcg", {"ITEM_4"}, {{"K"}, {"K"}});
    EXPECT_EQ(exec("DELETE FROM kjcg WHERE item_4=\n'K'"), 2);
    EXPECT_EQ(select("select * from kjcg", {"ITEM_4"}).size(), 7);

    // Only ZL200910001 and ZL200910003 carry both K and D. The delete without a where clause below
    // then removes the remaining two rows.
    EXPECT_EQ(exec("delete from  zlqktemp where item_4='K'and item_dqdm='D'"), 2);
    EXPECT_EQ(select("select * from zlqktemp", {"PATENT_NO"}), QStringList({"ZL200910002", "ZL200910004"}));
    EXPECT_EQ(exec("delete from  zlqktemp"), 2);
    auto t = open("zlqktemp");
    EXPECT_TRUE(t->isEmpty());
}

TEST_F(QueryTest, BadStatementsAndMissingParametersThrow)
{
    // Only one of the two placeholders gets a value. Opening fails, and the query stays inactive.
    auto unset = query("select * from cgwcdw where item_4=:item_4 and item_dqdm=:item_dqdm", {{"item_4", "2009001"}});
    EXPECT_THROW(unset->open(), EngineError);
    EXPECT_FALSE(unset->isActive());
    // Executing a delete with an unset placeholder throws before touching rows, as the unchanged
    // count of 4 on the next line shows.
    EXPECT_THROW(query("delete from zlqktemp where item_4=:k")->execSQL(), EngineError);
    EXPECT_EQ(select("select * from zlqktemp", {"ITEM_4"}).size(), 4);

    // open() only accepts selects. Calling it on a delete throws and removes nothing.
    auto del = query("delete from zlqktemp");
    EXPECT_THROW(del->open(), EngineError);
    EXPECT_EQ(select("select * from zlqktemp", {"ITEM_4"}).size(), 4) << "open() ran nothing";

    // These cover syntax errors, an unterminated literal, an unknown field, an unknown table, an
    // unsupported statement and the empty string. Each must throw on open().
    for (const char *bad : {"select from kjcg", "select * kjcg", "select * from kjcg where item_4='K",
                            "select * from kjcg where", "select * from kjcg order item_4", "delete kjcg",
                            "select * from kjcg where nosuch='1'", "select * from nosuch", "drop table kjcg", ""}) {
        auto q = query(QString::fromLatin1(bad));
        EXPECT_THROW(q->open(), EngineError) << bad;
    }
}

TEST_F(QueryTest, OrderIsStableAndComparesGbkBytes)
{
    // 啊 B0A1 < 李 C0EE < 一 D2BB < 张 D5C5 in GBK; in Unicode 一 comes first and 李 last.
    ASSERT_LT(gbkBytes(QStringLiteral("啊")), gbkBytes(QStringLiteral("李")));
    ASSERT_LT(gbkBytes(QStringLiteral("一")), gbkBytes(QStringLiteral("张")));
    // QString compares UTF-16 code units, so this Unicode order differs from the GBK order the
    // query must use.
    ASSERT_LT(QStringLiteral("一"), QStringLiteral("啊"));
    create("names.dbf", {fld("NAME", 'C', 10), fld("GRP", 'N', 3)});
    QVector<QStringList> rows;
    for (int i = 0; i < 20; ++i)
        rows << QStringList{QStringLiteral("张一李啊").mid(i % 4, 1) + QString::number(i % 2), QString::number(i % 3)};
    fill("names", {"NAME", "GRP"}, rows);

    const QStringList byName = select("select * from names order by name", {"NAME"});
    QStringList expected;
    // Builds the expected list in GBK character order, then by digit, keeping file order among
    // equal names. The comparison therefore checks both the byte order and stability.
    for (const QString &c : {QStringLiteral("啊"), QStringLiteral("李"), QStringLiteral("一"), QStringLiteral("张")})
        for (const QString &d : {QStringLiteral("0"), QStringLiteral("1")})
            for (const QStringList &r : rows)
                if (r[0] == c + d)
                    expected << r[0];
    EXPECT_EQ(byName, expected);

    // Equal keys keep the file order.
    auto q = query("select * from names order by grp desc");
    q->open();
    // 99 exceeds any group (0 to 2), so the first row passes. Groups must never rise, and within a
    // group the row number from currentRow must grow.
    int lastGroup = 99, lastRow = -1;
    for (q->first(); !q->eof(); q->next()) {
        const int g = q->fieldByName("GRP").asInteger();
        const int row = q->currentRow();
        EXPECT_TRUE(g < lastGroup || (g == lastGroup && row > lastRow)) << g << " " << row;
        lastGroup = g;
        lastRow = row;
    }
}

TEST_F(QueryTest, LikeWalksWholeGbkCharacters)
{
    // 癬 is B0 5F: its trail byte is '_'.  啊 B0A1 shares its lead byte.
    ASSERT_EQ(gbkBytes(QStringLiteral("癬")), QByteArray("\xB0\x5F"));
    create("words.dbf", {fld("W", 'C', 20)});
    fill("words", {"W"},
         {{QStringLiteral("啊呀")},
          {QStringLiteral("癬病")},
          {QStringLiteral("皮癬")},
          {QStringLiteral("X啊")},
          {"XY"}});
    // Matched byte by byte, the pattern B0 5F 25 would treat the trail byte as a one-character
    // wildcard and also accept 啊 (B0 A1). Only 癬病 is expected, so the pattern must be read as
    // whole characters.
    EXPECT_EQ(select(QStringLiteral("select * from words where w like '癬%'"), {"W"}),
              QStringList({QStringLiteral("癬病")}));
    EXPECT_EQ(select(QStringLiteral("select * from words where w like '%癬'"), {"W"}),
              QStringList({QStringLiteral("皮癬")}));
    // '_' takes all of 啊, a two-byte character, just as it takes the single byte of Y.
    EXPECT_EQ(select("select * from words where w like 'X_'", {"W"}), QStringList({QStringLiteral("X啊"), "XY"}));
    // Every word here is exactly two characters long, so all five match.
    EXPECT_EQ(select("select * from words where w like '__'", {"W"}).size(), 5);
}

TEST_F(QueryTest, LiveResultRenumberedWhileIterating)
{
    // The rows are read in NO order: "", 1, 3, 4, 5.
    auto q = query("select * from kjcg where item_cglb='1' order by NO");
    q->open();
    ASSERT_TRUE(q->isLive());
    const QStringList before = rowsOf(*q, {"ITEM_4"});
    ASSERT_EQ(before, QStringList({"2009003", "2008015", "2009001", "2009004", "2005010"}));

    QStringList visited;
    int n = 0;
    // Each visited row's NO, the sort key, is rewritten to 1 through 5 in visit order. The row
    // must stay at position n, and iteration must still reach each of the five rows once.
    for (q->first(); !q->eof(); q->next()) {
        visited << q->fieldByName("ITEM_4").asString();
        q->edit();
        q->fieldByName("NO").setAsString(QString::number(++n));
        q->post();
        EXPECT_EQ(q->recNo(), n);
        // Five rows mean n should stop at 5. The guard ends the test if editing the sort key makes
        // the loop revisit rows.
        ASSERT_LE(n, 10) << "looping";
    }
    EXPECT_EQ(visited, before);
    EXPECT_EQ(rowsOf(*q, {"ITEM_4"}), before);
    q->close();
    // After close, the table file must no longer be open.
    ASSERT_FALSE(TableFile::isOpen(path("kjcg.DBF")));

    auto t = open("kjcg");
    // File order with the new NO values: 2009003 became 1, 2008015 2, 2009001/110 3, 2009004 4 and
    // 2005010 5. The ITEM_CGLB '2' rows keep 2 and 6.
    EXPECT_EQ(rowsOf(*t, {"ITEM_4", "NO"}),
              QStringList({"2009001|3", "2008015|2", "2009002|2", "2009003|1", "2005010|5", "2009004|4", "2009001|6"}));
}

// ---------------------------------------------------------------------------
// Cached updates

class CachedUpdateTest : public DataFolder {
protected:
    // The update and delete statements find rows by old values only. 乙单位 and 丙单位 share ITEM_4 K1,
    // ITEM_DQDM 110 and ITEM_176 4, so both where clauses match both rows. The tests check that
    // each cached change reaches only its own row.
    UpdateSQL upd{
        R"(update "cgwcdw.DBF" set ITEM_170 = :ITEM_170, ITEM_176 = :ITEM_176 where ITEM_4 = :OLD_ITEM_4 and ITEM_176 = :OLD_ITEM_176)",
        R"(insert into "cgwcdw.DBF" (ITEM_4, ITEM_DQDM, ITEM_176, ITEM_170) values (:ITEM_4, :ITEM_DQDM, :ITEM_176, :ITEM_170))",
        R"(delete from "cgwcdw.DBF" where ITEM_4 = :OLD_ITEM_4 and ITEM_DQDM = :OLD_ITEM_DQDM and ITEM_176 = :OLD_ITEM_176)"};
    // Opened at the end of SetUp with the K1/110 parameters, so it holds three rows ordered by
    // ITEM_176 (1, 4, 4). The K2 row is never loaded.
    Query q;
    // This is the file order. The second and third rows are the duplicates the update object
    // cannot tell apart.
    const QStringList initial = {QStringLiteral("K1|110|1|甲单位"), QStringLiteral("K1|110|4|乙单位"),
                                 QStringLiteral("K1|110|4|丙单位"), QStringLiteral("K2|110|4|丁单位")};

    void SetUp() override
    {
        DataFolder::SetUp();
        create("cgwcdw.DBF", {fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("ITEM_176", 'N', 12, 2),
                              fld("ITEM_170", 'C', 80)});
        QVector<QStringList> rows;
        for (const QString &r : initial)
            rows << r.split('|');
        fill("cgwcdw", {"ITEM_4", "ITEM_DQDM", "ITEM_176", "ITEM_170"}, rows);
        q.setDatabaseName(folder());
        q.setSQL("select * from cgwcdw where item_4=:item_4 and item_dqdm=:item_dqdm order by item_176");
        q.setParam("item_4", "K1");
        q.setParam("item_dqdm", "110");
        // Caching and the update object are set before open(), so that later edits go into the
        // cache.
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
    }
    // The table as a fresh cursor and as bytes on disk see it.
    QStringList fileRows()
    {
        auto t = open("cgwcdw");
        return rowsOf(*t, {"ITEM_4", "ITEM_DQDM", "ITEM_176", "ITEM_170"});
    }
    // Searches the raw file bytes for the GBK encoding of the text. It catches data written to
    // disk that a cursor might not show.
    bool fileHolds(const QString &text) { return readFile(path("cgwcdw.DBF")).contains(gbkBytes(text)); }
    // An ASSERT failure returns from this helper only. The calling test then continues with its
    // next step.
    void setName(const QString &from, const QString &to)
    {
        ASSERT_TRUE(q.locate("ITEM_170", from));
        q.edit();
        q.fieldByName("ITEM_170").setAsString(to);
        q.post();
    }
};

TEST_F(CachedUpdateTest, RenumberingDuplicatesTouchesEachRowOnly)
{
    ASSERT_EQ(rowsOf(q, {"ITEM_170"}),
              QStringList({QStringLiteral("甲单位"), QStringLiteral("乙单位"), QStringLiteral("丙单位")}));
    int n = 0;
    // ITEM_176 becomes 1, 2, 3 in query order. 甲单位 keeps 1, and the duplicates 乙单位 and 丙单位, both
    // 4, become 2 and 3.
    for (q.first(); !q.eof(); q.next()) {
        q.edit();
        q.fieldByName("ITEM_176").setAsInteger(++n);
        q.post();
    }
    setName(QStringLiteral("丙单位"), QStringLiteral("丙单位（新址）"));
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(fileRows(), initial) << "nothing is written before applyUpdates";
    EXPECT_FALSE(fileHolds(QStringLiteral("丙单位（新址）")));

    q.applyUpdates();
    EXPECT_FALSE(q.updatesPending());
    const QStringList applied = {QStringLiteral("K1|110|1|甲单位"), QStringLiteral("K1|110|2|乙单位"),
                                 QStringLiteral("K1|110|3|丙单位（新址）"), QStringLiteral("K2|110|4|丁单位")};
    EXPECT_EQ(fileRows(), applied);
    EXPECT_TRUE(fileHolds(QStringLiteral("丙单位（新址）")));
    // Nothing is pending after the first apply, so the second writes nothing.
    q.applyUpdates();
    EXPECT_EQ(fileRows(), applied) << "applying twice changes nothing";
}

TEST_F(CachedUpdateTest, DeletingOneOfTwoDuplicatesDeletesItsOwnRow)
{
    // 丙单位's old values equal 乙单位's. The expected file after applying keeps 乙单位, so only the
    // located row is removed.
    ASSERT_TRUE(q.locate("ITEM_170", QStringLiteral("丙单位")));
    q.deleteRecord();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(fileRows(), initial);
    // Until this call, the deletion exists only in the cache; the file still has all four rows.
    q.applyUpdates();
    EXPECT_EQ(fileRows(), QStringList({initial[0], initial[1], initial[3]}));
}

TEST_F(CachedUpdateTest, AppendedRowsAreInserted)
{
    // The appended row goes to the end of the file when applied. The renamed 甲单位 keeps its place
    // at the front.
    q.append();
    q.fieldByName("ITEM_4").setAsString("K1");
    q.fieldByName("ITEM_DQDM").setAsString("110");
    q.fieldByName("ITEM_176").setAsInteger(5);
    q.fieldByName("ITEM_170").setAsString(QStringLiteral("戊单位"));
    q.post();
    setName(QStringLiteral("甲单位"), QStringLiteral("甲单位二部"));
    EXPECT_EQ(fileRows(), initial);
    q.applyUpdates();
    EXPECT_EQ(fileRows(), QStringList({QStringLiteral("K1|110|1|甲单位二部"), initial[1], initial[2], initial[3],
                                       QStringLiteral("K1|110|5|戊单位")}));
}

TEST_F(CachedUpdateTest, CancelUpdatesRestoresTheRowsAsRead)
{
    setName(QStringLiteral("甲单位"), QStringLiteral("改名"));
    ASSERT_TRUE(q.locate("ITEM_170", QStringLiteral("乙单位")));
    q.deleteRecord();
    q.append();
    q.fieldByName("ITEM_170").setAsString(QStringLiteral("新增"));
    q.post();
    // This discards the rename, the deletion and the appended row together, and the query again
    // shows the three rows as first read.
    q.cancelUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(rowsOf(q, {"ITEM_170"}),
              QStringList({QStringLiteral("甲单位"), QStringLiteral("乙单位"), QStringLiteral("丙单位")}));
    // With no pending changes, the file stays as SetUp wrote it.
    q.applyUpdates();
    EXPECT_EQ(fileRows(), initial);
}

TEST_F(CachedUpdateTest, RowChangedBehindTheCacheIsReported)
{
    {
        // A second cursor changes 乙单位's ITEM_176 on disk to 8, while the cache still holds 4.
        auto t = open("cgwcdw");
        ASSERT_TRUE(t->locate("ITEM_170", QStringLiteral("乙单位")));
        t->edit();
        t->fieldByName("ITEM_176").setAsInteger(8);
        t->post();
    }
    setName(QStringLiteral("乙单位"), QStringLiteral("乙单位（改）"));
    // 丙单位 still has K1 and ITEM_176 4, so the update's where clause would match a row. The test
    // nevertheless requires an error, no write, and the change still pending.
    EXPECT_THROW(q.applyUpdates(), EngineError);
    EXPECT_FALSE(fileHolds(QStringLiteral("乙单位（改）")));
    EXPECT_TRUE(q.updatesPending());
}

} // namespace
