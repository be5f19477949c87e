// Cursors over table files: several cursors on one file, navigation, locate,
// edit/cancel rules and filters.

#include "dbtestutil.h"

#include <algorithm>

using namespace db;
using namespace dbtest;

namespace {

// Each test starts from a five-row cgwcr table with character, numeric and memo fields. Three rows
// share ITEM_4 2009001, and 张伟 is a prefix of 张伟民, which lets Locate check whole-value matching.
// Only the first and last rows have a NOTE.
class DatasetTest : public DataFolder {
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        create("cgwcr.DBF",
               {fld("ITEM_4", 'C', 10), fld("ITEM_180", 'C', 20), fld("ITEM_187", 'N', 7), fld("NOTE", 'M')});
        fill("cgwcr", {"ITEM_4", "ITEM_180", "ITEM_187", "NOTE"},
             {{"2009001", QStringLiteral("张伟"), "1", QStringLiteral("项目负责人")},
              {"2009001", QStringLiteral("王芳"), "2", ""},
              {"2009001", QStringLiteral("张伟民"), "3", ""},
              {"2009002", QStringLiteral("李娜"), "1", ""},
              {"2009003", QStringLiteral("刘洋"), "42", QStringLiteral("外聘专家")}});
    }
    // Reads through the cursor's current row, so while a row is being edited it returns the edit
    // buffer rather than the stored value.
    QString name(Dataset &ds) { return ds.fieldByName("ITEM_180").asString(); }
};

// Two table cursors and one query share one file, and a post through any of them shows in the
// others at once. An unposted edit stays visible only to the cursor making it.
TEST_F(DatasetTest, CursorsOnOneFileSeeEachOthersChangesAtOnce)
{
    auto a = open("cgwcr");
    // The upper-case name with its extension reaches the same file as the bare lower-case name.
    auto b = open("CGWCR.DBF");
    Query q;
    q.setDatabaseName(folder());
    q.setSQL("select * from cgwcr");
    q.open();
    // The later checks need a live query, one that follows changes made to the table after it
    // opened.
    ASSERT_TRUE(q.isLive());

    ASSERT_TRUE(a->locate("ITEM_180", QStringLiteral("王芳")));
    ASSERT_TRUE(b->locate("ITEM_180", QStringLiteral("王芳")));
    ASSERT_TRUE(q.locate("ITEM_180", QStringLiteral("王芳")));
    a->edit();
    a->fieldByName("ITEM_180").setAsString(QStringLiteral("王芳芳"));
    a->fieldByName("NOTE").setAsString(QStringLiteral("改名"));
    EXPECT_EQ(name(*b), QStringLiteral("王芳")) << "not posted yet";
    a->post();
    EXPECT_EQ(name(*b), QStringLiteral("王芳芳"));
    EXPECT_EQ(name(q), QStringLiteral("王芳芳"));
    EXPECT_EQ(q.fieldByName("NOTE").asString(), QStringLiteral("改名"));

    q.edit();
    q.fieldByName("ITEM_187").setAsInteger(9);
    q.post();
    EXPECT_EQ(a->fieldByName("ITEM_187").asInteger(), 9);

    a->append();
    a->fieldByName("ITEM_4").setAsString("2009004");
    a->fieldByName("ITEM_180").setAsString(QStringLiteral("陈静"));
    a->post();
    // Five seeded rows plus the one appended through a give 6.
    EXPECT_EQ(b->recordCount(), 6);
    EXPECT_TRUE(b->locate("ITEM_180", QStringLiteral("陈静")));

    ASSERT_TRUE(a->locate("ITEM_180", QStringLiteral("李娜")));
    a->deleteRecord();
    // Deleting 李娜 takes b from 6 to 5. The query kept the five rows it read at open, never gained
    // 陈静 and now drops 李娜, so it holds 4.
    EXPECT_EQ(b->recordCount(), 5);
    EXPECT_EQ(q.recordCount(), 4) << "the query keeps its rows but drops deleted ones";
    EXPECT_FALSE(b->locate("ITEM_180", QStringLiteral("李娜")));
    EXPECT_FALSE(q.locate("ITEM_180", QStringLiteral("李娜")));
    // The locate for 陈静 left b on that row, and the failed locate did not move it.
    EXPECT_EQ(name(*b), QStringLiteral("陈静")) << "a failed locate leaves the cursor";
}

TEST_F(DatasetTest, Navigation)
{
    auto t = open("cgwcr");
    EXPECT_EQ(t->recordCount(), 5);
    // A freshly opened non-empty cursor sits on row 1 with bof already true. A prior there keeps
    // bof true and recNo at 1.
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recNo(), 1);
    t->prior();
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recNo(), 1);

    QStringList seen;
    for (t->first(); !t->eof(); t->next())
        seen << name(*t);
    EXPECT_EQ(seen.size(), 5);
    // The loop ends when next is called on the last row: eof turns true while recNo stays 5.
    EXPECT_EQ(t->recNo(), 5) << "next past the end stays on the last row";
    EXPECT_EQ(name(*t), QStringLiteral("刘洋"));

    QStringList back;
    for (t->last(); !t->bof(); t->prior())
        back << name(*t);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, seen);

    t->first();
    // moveBy returns how many rows it actually moved. From row 1, +2 lands on row 3. From row 3,
    // +10 stops after 2 moves on row 5 and sets eof. From row 5, -10 stops after 4 moves on row 1
    // and sets bof.
    EXPECT_EQ(t->moveBy(2), 2);
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_FALSE(t->eof() || t->bof());
    EXPECT_EQ(t->moveBy(10), 2);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recNo(), 5);
    EXPECT_EQ(t->moveBy(-10), -4);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(name(*t), QStringLiteral("张伟"));

    create("empty.dbf", {fld("A", 'C', 2)});
    auto e = open("empty");
    // An empty table reports bof and eof together with recNo 0, and its fields read as null.
    // Delete and edit both throw, and the cursor stays in Browse.
    EXPECT_TRUE(e->eof() && e->bof() && e->isEmpty());
    EXPECT_EQ(e->recNo(), 0);
    EXPECT_TRUE(e->fieldByName("A").isNull());
    EXPECT_THROW(e->deleteRecord(), EngineError);
    EXPECT_THROW(e->edit(), EngineError) << "an edit of nothing must not turn into a new row";
    EXPECT_EQ(e->state(), DatasetState::Browse);
}

TEST_F(DatasetTest, Locate)
{
    auto t = open("cgwcr");
    // The field name matches regardless of case, and trailing blanks in the value are ignored. So
    // "张伟   " finds row 1 and not 张伟民.
    EXPECT_TRUE(t->locate("item_180", QStringLiteral("张伟   ")));
    EXPECT_EQ(t->recNo(), 1);
    EXPECT_TRUE(t->locate("ITEM_180", QStringLiteral("张伟民")));
    EXPECT_EQ(t->recNo(), 3);
    // The third argument allows a prefix match, so "李" finds 李娜.
    EXPECT_TRUE(t->locate("ITEM_180", QStringLiteral("李"), true));
    EXPECT_EQ(name(*t), QStringLiteral("李娜"));
    EXPECT_FALSE(t->locate("ITEM_180", QStringLiteral("李"))) << "whole value without partial";
    EXPECT_EQ(name(*t), QStringLiteral("李娜"));
    // A numeric field is matched against an integer value; 42 is 刘洋's row.
    EXPECT_TRUE(t->locate("ITEM_187", 42));
    EXPECT_EQ(name(*t), QStringLiteral("刘洋"));
    EXPECT_FALSE(t->locate("ITEM_187", 43));
    EXPECT_FALSE(t->locate("ITEM_4", "2009009"));
    EXPECT_EQ(name(*t), QStringLiteral("刘洋"));
    // An unknown field throws instead of returning false.
    EXPECT_THROW(t->locate("NOSUCH", "x"), EngineError);
}

TEST_F(DatasetTest, MovingOrCancellingDiscardsTheEdit)
{
    auto t = open("cgwcr");
    auto other = open("cgwcr");
    t->edit();
    t->fieldByName("ITEM_180").setAsString(QStringLiteral("改动"));
    t->fieldByName("NOTE").setAsString(QStringLiteral("改动的备注"));
    // Moving off a row while editing drops the edit without posting it and returns to Browse.
    // After prior, both the name and the memo show the stored values.
    t->next();
    EXPECT_EQ(t->state(), DatasetState::Browse);
    t->prior();
    EXPECT_EQ(name(*t), QStringLiteral("张伟"));
    EXPECT_EQ(t->fieldByName("NOTE").asString(), QStringLiteral("项目负责人"));
    EXPECT_EQ(name(*other), QStringLiteral("张伟"));

    t->edit();
    t->fieldByName("ITEM_180").setAsString(QStringLiteral("改动"));
    EXPECT_EQ(name(*t), QStringLiteral("改动")) << "the edit buffer is what the row shows";
    t->cancel();
    EXPECT_EQ(name(*t), QStringLiteral("张伟"));

    t->append();
    t->fieldByName("ITEM_180").setAsString(QStringLiteral("新人"));
    // Moving to the last row while appending throws away the new row, so the count stays 5.
    // Setting a field afterwards throws because the cursor is back in Browse.
    t->last();
    t->cancel();
    EXPECT_EQ(t->recordCount(), 5);
    EXPECT_THROW(t->fieldByName("ITEM_180").setAsString("x"), EngineError) << "browse state";
    t->close();
    // Reopening the table confirms that none of the discarded edits reached the file.
    auto fresh = open("cgwcr");
    EXPECT_EQ(rowsOf(*fresh, {"ITEM_180"}).first(), QStringLiteral("张伟"));
}

// ---------------------------------------------------------------------------
// Filters

class FilterTest : public DataFolder {
protected:
    // zlqk mixes K/D/E keys, an apostrophe in one name and two empty PATENT_ST values. zdxx has a
    // non-Latin key whose second text starts with **.
    void SetUp() override
    {
        DataFolder::SetUp();
        create("zlqk.dbf", {fld("ITEM_4", 'C', 10), fld("ITEM_DQDM", 'C', 3), fld("PATENT_ST", 'C', 1),
                            fld("PATENT_NAM", 'C', 40)});
        fill("zlqk", {"ITEM_4", "ITEM_DQDM", "PATENT_ST", "PATENT_NAM"},
             {{"K", "D", "1", QStringLiteral("一种节能灯")},
              {"K", "D", "2", "O'Brien valve"},
              {"K", "E", "1", QStringLiteral("太阳能板")},
              {"2005001", "D", "1", QStringLiteral("水处理装置")},
              {"2005002", "D", "", QStringLiteral("测温仪")},
              {"2006001", "D", "2", QStringLiteral("传感器")},
              {"K", "D", "", QStringLiteral("控制器")}});
        create("zdxx.dbf", {fld("ZDDM", 'C', 20), fld("XXDM", 'C', 10), fld("XXMC", 'C', 40)});
        fill("zdxx", {"ZDDM", "XXDM", "XXMC"},
             {{"item_181", "1", QStringLiteral("男")},
              {"item_181", "2", QStringLiteral("女")},
              {"item_183", "1", QStringLiteral("高级")},
              {QStringLiteral("成果体现形式"), "1", QStringLiteral("论文")},
              {QStringLiteral("成果体现形式"), "2", QStringLiteral("**专著")}});
    }
    // Opens a new cursor, sets the filter text and then switches filtering on. Returns one field's
    // values in row order.
    QStringList filtered(const QString &table, const QString &filter, const QString &field)
    {
        auto t = open(table);
        t->setFilter(filter);
        t->setFiltered(true);
        return rowsOf(*t, {field});
    }
};

TEST_F(FilterTest, ProgramFilters)
{
    const QStringList all = {QStringLiteral("一种节能灯"), "O'Brien valve",          QStringLiteral("太阳能板"),
                             QStringLiteral("水处理装置"), QStringLiteral("测温仪"), QStringLiteral("传感器"),
                             QStringLiteral("控制器")};
    EXPECT_EQ(filtered("zlqk", "", "PATENT_NAM"), all);
    EXPECT_EQ(filtered("zlqk", "item_4='K' and item_dqdm='D'", "PATENT_NAM"),
              QStringList({QStringLiteral("一种节能灯"), "O'Brien valve", QStringLiteral("控制器")}));
    // Keywords and field names ignore case, and trailing blanks in the literal are ignored, so 'K
    // ' matches K.
    EXPECT_EQ(filtered("zlqk", "ITEM_4 = 'K  ' AND Item_Dqdm='E'", "PATENT_NAM"),
              QStringList({QStringLiteral("太阳能板")}));
    // A trailing * makes the literal a prefix: 2005* keeps 2005001 and 2005002 but not 2006001.
    EXPECT_EQ(filtered("zlqk", "item_4='2005*'", "PATENT_NAM"),
              QStringList({QStringLiteral("水处理装置"), QStringLiteral("测温仪")}));
    // An unquoted number is compared against the character field. The three rows holding "1"
    // match; the empty values do not.
    EXPECT_EQ(filtered("zlqk", "patent_st=1", "PATENT_NAM"),
              QStringList({QStringLiteral("一种节能灯"), QStringLiteral("太阳能板"), QStringLiteral("水处理装置")}));
    // A doubled quote inside the literal stands for one apostrophe.
    EXPECT_EQ(filtered("zlqk", "patent_nam='O''Brien valve'", "ITEM_4"), QStringList({"K"}));
    EXPECT_EQ(filtered("zlqk", "patent_nam=' 控制器'", "ITEM_4"), QStringList()) << "leading blanks count";

    EXPECT_EQ(filtered("zdxx", "zddm ='item_181' and xxdm ='2'", "XXMC"), QStringList({QStringLiteral("女")}));
    EXPECT_EQ(filtered("zdxx", "zddm='item_181'", "XXMC"), QStringList({QStringLiteral("男"), QStringLiteral("女")}));
    // The filter does not drop the ** entry, so both codes come back.
    EXPECT_EQ(filtered("zdxx", QStringLiteral("zddm='成果体现形式'"), "XXDM"), QStringList({"1", "2"}));
}

TEST_F(FilterTest, FilterSwitchesOnAndOff)
{
    auto t = open("zdxx");
    t->setFilter("zddm ='item_181'");
    // Setting a filter has no effect until filtering is switched on.
    EXPECT_EQ(t->recordCount(), 5) << "a filter set but not switched on";
    t->setFiltered(true);
    EXPECT_EQ(rowsOf(*t, {"XXDM"}), QStringList({"1", "2"}));
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 5);
    t->setFiltered(true);
    // While filtering is on, a new filter text takes effect immediately.
    t->setFilter("zddm ='item_183'");
    EXPECT_EQ(rowsOf(*t, {"XXMC"}), QStringList({QStringLiteral("高级")}));
    EXPECT_THROW(t->setFilter("zddm ='item_183"), EngineError);
    EXPECT_THROW(t->setFilter("nosuch ='x'"), EngineError);
    // Both the unterminated quote and the unknown field throw. The previous filter text is kept.
    EXPECT_EQ(t->filter(), "zddm ='item_183'") << "a bad filter changes nothing";
    t->setFilter("");
    // Filtering is still on, yet an empty filter shows all five rows.
    EXPECT_EQ(t->recordCount(), 5);

    // Rows posted through another cursor come and go with the filter.
    t->setFilter("zddm ='item_181'");
    // The second cursor is unfiltered. Its append of an item_181 row appears in t straight away.
    auto other = open("zdxx");
    other->append();
    other->fieldByName("ZDDM").setAsString("item_181");
    other->fieldByName("XXDM").setAsString("9");
    other->post();
    EXPECT_EQ(rowsOf(*t, {"XXDM"}), QStringList({"1", "2", "9"}));
    // The first row with XXDM 1 is item_181 男. Once its key is changed to item_999, it leaves t's
    // filtered rows, leaving 2 and 9.
    ASSERT_TRUE(other->locate("XXDM", "1"));
    other->edit();
    other->fieldByName("ZDDM").setAsString("item_999");
    other->post();
    EXPECT_EQ(rowsOf(*t, {"XXDM"}), QStringList({"2", "9"}));
}

} // namespace
