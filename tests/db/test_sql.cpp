/*
 * Tests the SQL parser and expression binding without any table files. Each statement goes through
 * parseStatement, is picked by kind from the returned variant, and has its parts checked. Where
 * clauses and assigned values are bound to a fixed eight-field schema and evaluated against an
 * in-memory row, with an optional parameter set. statementParams and expressionParams report
 * placeholder names in lower case, in the order they appear. Malformed statements must throw
 * EngineError.
 */
#include "db/error.h"
#include "db/sql.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Builds the schema from eight named fields of width 20, calling layout() after they are appended.
// Both TextRow and the binding helper call it afresh, so their field indexes line up.
Schema sqlSchema()
{
    Schema s;
    for (const char *name : {"ITEM_4", "ITEM_DQDM", "ITEM_CGLB", "ITEM_3", "ITEM_9", "LB", "ITEM_NO", "ITEM_190"}) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.width = 20;
        s.fields.append(f);
    }
    s.layout();
    return s;
}

// Row source holding one Value per schema field. Fields not named in the constructor keep a
// default-constructed Value.
class TextRow : public RowSource {
public:
    // Each given pair is placed by the field's schema index, and its text is turned into a Value
    // with Value::fromString.
    explicit TextRow(std::initializer_list<std::pair<const char *, const char *>> values)
        : m_values(sqlSchema().count())
    {
        const Schema s = sqlSchema();
        for (const auto &[name, v] : values)
            m_values[s.indexOf(QString::fromLatin1(name))] = Value::fromString(QString::fromUtf8(v));
    }
    Value value(int field) const override { return m_values[field]; }
    QByteArrayView text(int field) const override { return m_values[field].text; }

private:
    QVector<Value> m_values;
};

// Returns a copy of the parsed statement. A statement of another kind raises std::runtime_error
// rather than EngineError, so it fails the test apart from parse errors.
template <typename T> T parseAs(const char *sql)
{
    Statement st = parseStatement(QString::fromUtf8(sql));
    const T *t = std::get_if<T>(&st);
    if (!t)
        throw std::runtime_error(std::string("wrong statement kind: ") + sql);
    return *t;
}

// Binds the expression to table "t" over the test schema. The parameter set is needed only when
// the clause has placeholders.
bool whereMatches(const ExprPtr &where, const RowSource &row, const Params *p = nullptr)
{
    return BoundExpr(where, sqlSchema(), QStringLiteral("t")).matches(row, p);
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out << QString::fromLatin1(s);
    return out;
}

} // namespace

TEST(SqlSelect, PlainSelects)
{
    // A quoted name keeps its ".DBF" suffix and its case, and a trailing semicolon is accepted.
    const std::pair<const char *, const char *> all[] = {
        {"select * from kjcg", "kjcg"},
        {"select * from CheckUp", "CheckUp"},
        {"select * from unitexpert", "unitexpert"},
        {"SELECT * FROM \"cgwcr.DBF\" ;", "cgwcr.DBF"},
    };
    for (const auto &[sql, table] : all) {
        const auto s = parseAs<SelectStatement>(sql);
        EXPECT_EQ(s.projection, SelectStatement::Projection::All) << sql;
        EXPECT_EQ(s.table, QString::fromLatin1(table));
        EXPECT_FALSE(s.distinct);
        EXPECT_EQ(s.where, nullptr);
        EXPECT_TRUE(s.orderBy.isEmpty());
    }
    const auto f = parseAs<SelectStatement>("select ITEM_3 from kjcg");
    EXPECT_EQ(f.projection, SelectStatement::Projection::Field);
    EXPECT_EQ(f.field, QStringLiteral("ITEM_3"));
    // Without parentheses, max is read as an ordinary field name, not the aggregate.
    EXPECT_EQ(parseAs<SelectStatement>("select max from t").field, QStringLiteral("max")); // a field named max
}

TEST(SqlSelect, ProjectionsAndOrder)
{
    auto s = parseAs<SelectStatement>("select item_4 from kjcg order by item_4 desc");
    EXPECT_EQ(s.projection, SelectStatement::Projection::Field);
    EXPECT_EQ(s.field, QStringLiteral("item_4"));
    ASSERT_EQ(s.orderBy.size(), 1);
    EXPECT_EQ(s.orderBy[0].field, QStringLiteral("item_4"));
    EXPECT_TRUE(s.orderBy[0].descending);

    s = parseAs<SelectStatement>("select distinct item_4 from kjcg order by item_4 desc");
    EXPECT_TRUE(s.distinct);
    EXPECT_EQ(s.field, QStringLiteral("item_4"));

    // The literal follows like with no space between them. The where clause is bound here only to
    // confirm the prefix match.
    s = parseAs<SelectStatement>("select max(item_4) from kjcg where item_4 like'2009%'");
    EXPECT_EQ(s.projection, SelectStatement::Projection::Max);
    EXPECT_EQ(s.field, QStringLiteral("item_4"));
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_4", "2009-1"}})));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_4", "2010-1"}})));

    s = parseAs<SelectStatement>("select  max(item_190)  from  jdwyhmd  where  item_4=:item_4");
    EXPECT_EQ(s.projection, SelectStatement::Projection::Max);
    EXPECT_EQ(s.field, QStringLiteral("item_190"));
    EXPECT_EQ(s.table, QStringLiteral("jdwyhmd"));
    // The placeholder text is :item_4, and its name is reported in lower case.
    EXPECT_EQ(statementParams(s), names({"item_4"}));

    s = parseAs<SelectStatement>("select  max(item_no)  from  cgwcr  where  item_4=:item_4");
    EXPECT_EQ(s.field, QStringLiteral("item_no"));

    s = parseAs<SelectStatement>(
        "select * from jdwyhmd where item_4=:item_4 and item_dqdm=:item_dqdm order by item_194, item_190");
    ASSERT_EQ(s.orderBy.size(), 2);
    EXPECT_EQ(s.orderBy[0].field, QStringLiteral("item_194"));
    EXPECT_EQ(s.orderBy[1].field, QStringLiteral("item_190"));
    EXPECT_FALSE(s.orderBy[0].descending || s.orderBy[1].descending);
    EXPECT_EQ(statementParams(s), names({"item_4", "item_dqdm"}));

    // The direction applies to each order term on its own, so asc after desc resets it.
    s = parseAs<SelectStatement>("select * from t order by f1 desc, f2 asc");
    ASSERT_EQ(s.orderBy.size(), 2);
    EXPECT_TRUE(s.orderBy[0].descending);
    EXPECT_FALSE(s.orderBy[1].descending);
}

TEST(SqlSelect, Conditions)
{
    auto s = parseAs<SelectStatement>("select * from kjcg where item_cglb='1' and item_4 like '2009%'");
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_CGLB", "1"}, {"ITEM_4", "2009x"}})));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_CGLB", "2"}, {"ITEM_4", "2009x"}})));

    s = parseAs<SelectStatement>("select * from checkup where lb='a' or lb='1'");
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"LB", "1"}})));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"LB", "b"}})));

    s = parseAs<SelectStatement>(
        "select * from kjcg where  (item_3 like '%x%' ) and (item_cglb='1' and item_4 like '2009%')");
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_3", "axb"}, {"ITEM_CGLB", "1"}, {"ITEM_4", "2009"}})));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_3", "ab"}, {"ITEM_CGLB", "1"}, {"ITEM_4", "2009"}})));

    s = parseAs<SelectStatement>("select * from kjcg where item_3='N' and  item_9='O'");
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_3", "N"}, {"ITEM_9", "O"}})));

    s = parseAs<SelectStatement>("select * from zlqktemp where item_4='K'and item_dqdm='D'");
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_4", "K"}, {"ITEM_DQDM", "D"}})));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_4", "K"}})));

    // In statements '*' is an ordinary character.
    s = parseAs<SelectStatement>("select * from t where item_4='20*'");
    // With '*' taken literally, '20*' equals only that exact text, so '2009' fails.
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_4", "2009"}})));
}

TEST(SqlSelect, GluedPiecesOfTheProgram)
{
    // These are the pieces from the program glued together. The parser must split ":item_4and"
    // into the placeholder item_4 and the keyword and, and likewise split ":item_dqdmorder".
    const auto s = parseAs<SelectStatement>(
        "select *  from  cgwcdw  where  item_4=:item_4and  item_dqdm=:item_dqdmorder  by  item_176 ");
    EXPECT_EQ(s.table, QStringLiteral("cgwcdw"));
    EXPECT_EQ(statementParams(s), names({"item_4", "item_dqdm"}));
    ASSERT_EQ(s.orderBy.size(), 1);
    EXPECT_EQ(s.orderBy[0].field, QStringLiteral("item_176"));
    Params p;
    p.setText(QStringLiteral("item_4"), QStringLiteral("K"));
    p.setText(QStringLiteral("item_dqdm"), QStringLiteral("D"));
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_4", "K"}, {"ITEM_DQDM", "D"}}), &p));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_4", "K"}, {"ITEM_DQDM", "E"}}), &p));
}

// With 2000 terms, K0 through K1999 match and K2000 does not. The parser has to handle a chain
// this long.
TEST(SqlSelect, LongOrChain)
{
    QString sql = QStringLiteral("select * from CGWCDW where 1=0");
    for (int i = 0; i < 2000; ++i)
        sql += QStringLiteral(" or item_4='K%1'").arg(i);
    Statement st = parseStatement(sql);
    const auto &s = std::get<SelectStatement>(st);
    EXPECT_EQ(s.table, QStringLiteral("CGWCDW"));
    EXPECT_TRUE(whereMatches(s.where, TextRow({{"ITEM_4", "K1999"}})));
    EXPECT_FALSE(whereMatches(s.where, TextRow({{"ITEM_4", "K2000"}})));
}

TEST(SqlDelete, Forms)
{
    // The newline between = and the literal counts as whitespace.
    auto d = parseAs<DeleteStatement>("DELETE FROM kjcg WHERE item_4=\n'K'");
    EXPECT_EQ(d.table, QStringLiteral("kjcg"));
    EXPECT_TRUE(whereMatches(d.where, TextRow({{"ITEM_4", "K"}})));

    d = parseAs<DeleteStatement>("delete from  zlqktemp where item_4='K'and item_dqdm='D'");
    EXPECT_TRUE(whereMatches(d.where, TextRow({{"ITEM_4", "K"}, {"ITEM_DQDM", "D"}})));
    EXPECT_FALSE(whereMatches(d.where, TextRow({{"ITEM_4", "K"}, {"ITEM_DQDM", "X"}})));

    d = parseAs<DeleteStatement>("delete from  zlqktemp");
    EXPECT_EQ(d.table, QStringLiteral("zlqktemp"));
    EXPECT_EQ(d.where, nullptr);

    // Placeholder names such as OLD_ITEM_4 are reported in lower case, in order of appearance.
    d = parseAs<DeleteStatement>("delete from \"jdwyhmd.DBF\" where ITEM_4 = :OLD_ITEM_4 and ITEM_DQDM = "
                                 ":OLD_ITEM_DQDM and ITEM_190 = :OLD_ITEM_190");
    EXPECT_EQ(d.table, QStringLiteral("jdwyhmd.DBF"));
    EXPECT_EQ(statementParams(d), names({"old_item_4", "old_item_dqdm", "old_item_190"}));
}

TEST(SqlUpdate, AssignmentsAndWhere)
{
    const auto u = parseAs<UpdateStatement>(
        "update \"cgwcr.DBF\" set ITEM_180 = :ITEM_180, ITEM_181 = :ITEM_181 where ITEM_4 = :OLD_ITEM_4 and "
        "ITEM_DQDM = :OLD_ITEM_DQDM and ITEM_NO = :OLD_ITEM_NO");
    EXPECT_EQ(u.table, QStringLiteral("cgwcr.DBF"));
    ASSERT_EQ(u.assignments.size(), 2);
    EXPECT_EQ(u.assignments[0].first, QStringLiteral("ITEM_180"));
    EXPECT_EQ(u.assignments[1].first, QStringLiteral("ITEM_181"));
    // The second assignment's expression holds only its own placeholder.
    EXPECT_EQ(expressionParams(u.assignments[1].second), names({"item_181"}));
    EXPECT_EQ(statementParams(u), names({"item_180", "item_181", "old_item_4", "old_item_dqdm", "old_item_no"}));

    // The comma inside the literal must not split the assignment list, and -2 must evaluate as a
    // negative number.
    const auto lit = parseAs<UpdateStatement>("update t set item_3 = 'x, y', item_9 = -2 where item_4 = 'K';");
    ASSERT_EQ(lit.assignments.size(), 2);
    const TextRow row({{"ITEM_4", "K"}});
    EXPECT_EQ(BoundExpr(lit.assignments[0].second, sqlSchema(), QStringLiteral("t")).evaluate(row).text,
              QByteArray("x, y"));
    EXPECT_EQ(BoundExpr(lit.assignments[1].second, sqlSchema(), QStringLiteral("t")).evaluate(row).number, -2);
    EXPECT_TRUE(whereMatches(lit.where, row));
}

TEST(SqlInsert, ColumnsAndValues)
{
    const auto i = parseAs<InsertStatement>(
        "insert into \"cgwcr.DBF\" (ITEM_4, ITEM_DQDM, ITEM_187) values (:ITEM_4, :ITEM_DQDM, :ITEM_187)");
    EXPECT_EQ(i.table, QStringLiteral("cgwcr.DBF"));
    EXPECT_EQ(i.columns, names({"ITEM_4", "ITEM_DQDM", "ITEM_187"}));
    ASSERT_EQ(i.values.size(), 3);
    EXPECT_EQ(statementParams(i), names({"item_4", "item_dqdm", "item_187"}));
    // The two-column list with one value must be rejected.
    EXPECT_THROW(parseStatement(QStringLiteral("insert into t (a, b) values (:a)")), EngineError);
}

TEST(SqlErrors, MalformedStatementsThrow)
{
    // Besides syntax errors, the list covers two statements, trailing words, an unclosed quoted
    // name, distinct with *, more than one field, and a repeated direction.
    const char *bad[] = {
        "",
        "   ",
        "garbage",
        "select",
        "select * kjcg",
        "select * from",
        "select * from kjcg where",
        "select * from kjcg where item_4",
        "select * from kjcg order item_4",
        "select * from kjcg order by",
        "select a, b from kjcg",
        "select distinct * from kjcg",
        "select max(item_4 from kjcg",
        "select * from kjcg; select * from kjcg",
        "select * from kjcg extra",
        "select * from \"kjcg",
        "select * from where",
        "delete kjcg",
        "update t set where a='1'",
        "update t set a = where a='1'",
        "insert into t values (:a)",
        "insert into t (a) values (:a",
        "select * from t where a='1' order by b desc desc",
    };
    for (const char *sql : bad)
        EXPECT_THROW(parseStatement(QString::fromUtf8(sql)), EngineError) << sql;

    // Two statements in one string must raise the error whose message carries the expected text;
    // an empty message fails the check.
    QString message;
    try {
        parseStatement(QStringLiteral("select * from kjcg; delete from kjcg"));
    } catch (const EngineError &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("一次只能执行一条语句"))) << message.toStdString();
}
