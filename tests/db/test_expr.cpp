/*
 * Exercises the condition engine: parseExpression turns text into a tree in Filter or Sql mode,
 * BoundExpr binds that tree to a Schema and a table name, and matches or evaluate then run it
 * against a RowSource, optionally with Params. The helpers build one fixed twelve-field schema and
 * a FakeRow that holds Values by field index. The ExprEval fixture's match() parses, binds and
 * evaluates in one call, so each case is a single condition string. errorFrom and errorOf catch an
 * EngineError and return its message so tests can check the wording.
 */
#include "db/error.h"
#include "db/expr.h"
#include "db/gbk.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// A table with one field of every kind the conditions meet.
Schema exprSchema()
{
    Schema s;
    // Each field gets its kind from FieldDef::kindFor, as the table code derives it; decimals
    // stays 0 unless given, as for the text, date, logical and memo fields here.
    auto add = [&s](const char *name, char type, int width, int decimals = 0) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.width = width;
        f.decimals = decimals;
        f.kind = FieldDef::kindFor(type, width, decimals);
        s.fields.append(f);
    };
    add("ITEM_4", 'C', 20);
    add("ITEM_DQDM", 'C', 6);
    add("ITEM_3", 'C', 60);
    add("PATENT_ST", 'C', 2);
    add("ITEM_45", 'N', 6);
    add("AMOUNT", 'N', 12, 2);
    add("ITEM_DATE", 'D', 8);
    add("DONE", 'L', 1);
    add("NOTE", 'M', 10);
    add("Province_i", 'C', 10);
    add("ZDDM", 'C', 20);
    add("XXDM", 'C', 20);
    // Runs only after the last append, so it sees the full field list.
    s.layout();
    return s;
}

// Shorthand for a text Value from a UTF-8 literal, so Chinese test text can be written directly.
Value text(const char *utf8) { return Value::fromString(QString::fromUtf8(utf8)); }

// A row as the table code hands it over: text fields without trailing
// blanks, blank fields Null.
class FakeRow : public RowSource {
public:
    // m_values is sized to the whole schema first, so every field left out keeps a default Value;
    // row({}) is how a row with all fields blank is made.
    FakeRow(const Schema &schema, std::initializer_list<std::pair<const char *, Value>> values)
        : m_values(schema.count())
    {
        for (const auto &[name, v] : values)
            m_values[schema.indexOf(QString::fromLatin1(name))] = v;
    }
    Value value(int field) const override { return m_values[field]; }
    // The view points into the stored Value's bytes and stays usable only while this FakeRow
    // lives.
    QByteArrayView text(int field) const override { return m_values[field].text; }

private:
    QVector<Value> m_values;
};

class ExprEval : public ::testing::Test {
protected:
    Schema schema = exprSchema();

    FakeRow row(std::initializer_list<std::pair<const char *, Value>> values) const { return FakeRow(schema, values); }

    // Binds under the table name "kjcg" and evaluates at once, so parse, bind and evaluation
    // errors all leave as EngineError from this call. Filter is the default mode, where a quoted
    // text ending in '*' is a prefix pattern.
    bool match(const char *cond, const RowSource &r, const Params *p = nullptr, ExprMode mode = ExprMode::Filter) const
    {
        return BoundExpr(parseExpression(QString::fromUtf8(cond), mode), schema, QStringLiteral("kjcg")).matches(r, p);
    }
};

// The message of the EngineError `f` throws.
template <typename F> QString errorFrom(F &&f)
{
    // Only EngineError is caught; any other exception still propagates and fails the test.
    try {
        f();
    } catch (const EngineError &e) {
        return e.message();
    }
    // A recognisable text rather than an empty one, so a contains() check on a call that threw
    // nothing fails.
    return QStringLiteral("(no error)");
}

QString errorOf(const QString &cond)
{
    // Parses only, in Filter mode; errors raised while binding to a schema are not reached here.
    return errorFrom([&] { parseExpression(cond, ExprMode::Filter); });
}

} // namespace

TEST(ExprParse, BlankTextIsNoCondition)
{
    // Empty or all-whitespace text yields no tree in either mode.
    EXPECT_EQ(parseExpression(QString(), ExprMode::Filter), nullptr);
    EXPECT_EQ(parseExpression(QStringLiteral(" \r\n\t "), ExprMode::Sql), nullptr);
    BoundExpr empty(nullptr, exprSchema(), QStringLiteral("kjcg"));
    // A BoundExpr over no tree is empty and matches every row, even one whose fields are all
    // blank.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.matches(FakeRow(exprSchema(), {})));
}

TEST(ExprParse, MalformedConditionsThrow)
{
    // Each must fail while parsing, before any schema is involved: dangling operators, unbalanced
    // parentheses, a bare field used as a condition, "==", two terms with no connective between
    // them, and a number with two dots.
    const char *bad[] = {
        "item_4=",
        "item_4 'K'",
        "(item_4='K'",
        "item_4='K')",
        "item_4='K' and",
        "item_4 and item_3='x'",
        "not item_4",
        "(item_4)",
        "item_4 = #",
        "item_4 like",
        "item_4 not 'x'",
        "and",
        "x=1 y=2",
        "item_4='K' item_3",
        "item_4 == 'K'",
        "item_4 = - 'x'",
        "item_4=:",
        "item_4 = and",
        "item_4='a' or or item_4='b'",
        "item_4 = 1.2.3",
    };
    for (const char *cond : bad)
        EXPECT_THROW(parseExpression(QString::fromUtf8(cond), ExprMode::Filter), EngineError) << cond;

    // The text ends inside a quote.
    EXPECT_TRUE(errorOf(QStringLiteral("item_4='abc")).contains(QStringLiteral("带引号文本没有结束")));
    // In "item_4 = xyz abc" the first term is complete, so the message points at "abc", the first
    // token that cannot follow.
    EXPECT_TRUE(errorOf(QStringLiteral("item_4 = xyz abc")).contains(QStringLiteral("在“abc”附近")));
    // The operator has no right-hand side.
    EXPECT_TRUE(errorOf(QStringLiteral("item_4 =")).contains(QStringLiteral("条件不完整")));
    // A character GBK lacks cannot be compared with stored bytes.
    EXPECT_TRUE(errorOf(QString::fromUtf8("item_4='\xF0\x9F\x98\x80'")).contains(QLatin1String("GBK")));
}

TEST(ExprParse, NestingIsCapped)
{
    // Parentheses and repeated "not" count toward the same nesting cap, and both must hit it at
    // 5000 levels.
    const QString deep = QString(5000, u'(') + QStringLiteral("item_4='K'") + QString(5000, u')');
    EXPECT_TRUE(errorOf(deep).contains(QStringLiteral("嵌套层数过多")));
    EXPECT_TRUE(errorOf(QStringLiteral("not ").repeated(5000) + QStringLiteral("item_4='K'"))
                    .contains(QStringLiteral("嵌套层数过多")));
    // 150 levels parse fine, so the cap lies above 150 and at or below 5000.
    const QString ok = QString(150, u'(') + QStringLiteral("item_4='K'") + QString(150, u')');
    EXPECT_NE(parseExpression(ok, ExprMode::Filter), nullptr);
}

TEST(ExprParse, GluedKeywordsAreSplitOffNames)
{
    // In Sql mode a parameter name run into a keyword, ":item_4and" or ":ITEM_4OR", is cut before
    // the keyword; listed names come back in lower case.
    EXPECT_EQ(
        expressionParams(parseExpression(QStringLiteral("item_4=:item_4and  item_dqdm=:item_dqdm"), ExprMode::Sql)),
        QStringList({QStringLiteral("item_4"), QStringLiteral("item_dqdm")}));
    EXPECT_EQ(expressionParams(parseExpression(QStringLiteral("item_4=:ITEM_4OR item_4=:b"), ExprMode::Sql)),
              QStringList({QStringLiteral("item_4"), QStringLiteral("b")}));
    // A name that merely ends like a keyword stays whole when nothing is wrong.
    EXPECT_EQ(expressionParams(parseExpression(QStringLiteral("item_4=:vendor and item_3=:brand"), ExprMode::Sql)),
              QStringList({QStringLiteral("vendor"), QStringLiteral("brand")}));
    // "order" is not a connective, so even after any split the rest cannot parse and the whole
    // text throws.
    EXPECT_THROW(parseExpression(QStringLiteral("item_4=:item_4order by x"), ExprMode::Sql), EngineError);
}

TEST(ExprParse, ParamsAreListedOnceInOrder)
{
    // ":ITEM_4" and ":Item_4" name the same parameter, so it is listed once, at its first place,
    // and the list keeps first-seen order.
    auto e = parseExpression(
        QStringLiteral("ITEM_4=:ITEM_4 or (item_3=:b and not item_dqdm=:Item_4) or item_3 like :c"), ExprMode::Sql);
    EXPECT_EQ(expressionParams(e), QStringList({QStringLiteral("item_4"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(expressionParams(nullptr).isEmpty());
}

TEST_F(ExprEval, UnknownFieldNamesFieldAndTable)
{
    // Parsing accepts any field name; binding to the schema is where the unknown name is reported.
    const QString message = errorFrom([&] {
        BoundExpr(parseExpression(QStringLiteral("item_4='a' and ITEM_X='b'"), ExprMode::Filter), schema,
                  QStringLiteral("kjcg"));
    });
    // The message names the table given to BoundExpr and the field as the user wrote it.
    EXPECT_TRUE(message.contains(QStringLiteral("数据表 kjcg")) && message.contains(QStringLiteral("字段“ITEM_X”")))
        << message.toStdString();
}

TEST_F(ExprEval, ProgramFilters)
{
    const FakeRow r = row({{"ITEM_4", text("K")},
                           {"ITEM_DQDM", text("D")},
                           {"PATENT_ST", text("1")},
                           {"ZDDM", text("item_181")},
                           {"XXDM", text("code")},
                           {"Province_i", text("v")},
                           {"ITEM_3", text("O'Brien")}});
    // Field names ignore case (Province_i, PROVINCE_I), trailing blanks in a literal do not count
    // ('code '), a doubled quote is one apostrophe, any whitespace separates tokens, and "and" may
    // follow a closing quote without a space.
    const char *matching[] = {
        "item_4='K' and item_dqdm='D'",
        "item_4='K' and item_dqdm='D' and patent_st=1",
        "zddm='item_181'",
        "zddm ='item_181' and xxdm ='code'",
        "xxdm='code '",
        "Province_i ='v'",
        "PROVINCE_I='v'",
        "item_3 ='O''Brien'",
        "item_4='K'and item_dqdm='D'",
        "item_4\r\n=\t'K'",
        "(item_4='K' or item_4='X') and not item_dqdm='E'",
    };
    for (const char *cond : matching)
        EXPECT_TRUE(match(cond, r)) << cond;
    // Literal text is case-sensitive ('ITEM_181' fails), and without '*' a shorter literal such as
    // 'cod' is no prefix match.
    const char *failing[] = {"item_4='K' and item_dqdm='E'", "patent_st=2", "xxdm='cod'", "zddm='ITEM_181'"};
    for (const char *cond : failing)
        EXPECT_FALSE(match(cond, r)) << cond;
}

TEST_F(ExprEval, TextComparesGbkBytes)
{
    const FakeRow r = row({{"ITEM_4", text("abc")}, {"ITEM_3", text("中文名称")}});
    // The literal is converted from UTF-8 source text and must equal the stored bytes.
    EXPECT_TRUE(match("item_3='中文名称'", r));
    EXPECT_TRUE(match("item_3>'zzz'", r)); // double-byte text sorts after ASCII
    // Byte comparison: "abc" sorts after "ab" and before "abd".
    EXPECT_TRUE(match("item_4<'abd' and item_4>'ab' and item_4<='abc' and item_4>='abc'", r));
    EXPECT_TRUE(match("item_4<>'ABC'", r));
    EXPECT_TRUE(match("'abd'>item_4", r)); // literal on the left
    // A blank field reads as empty text, so it equals '' and, with trailing blanks ignored, '   ';
    // hence <>'' is false.
    EXPECT_TRUE(match("item_dqdm=''", r)); // blank field
    EXPECT_TRUE(match("item_dqdm='   '", r));
    EXPECT_FALSE(match("item_dqdm<>''", r));
    // Both sides may be fields.
    EXPECT_TRUE(match("item_4=item_4 and item_4<>item_3", r));
}

TEST_F(ExprEval, StarLiteralIsPrefixInFiltersOnly)
{
    // In Filter mode '=' against 'X*' tests whether the field starts with X, with the literal on
    // either side; '<>' is the negation.
    const FakeRow r = row({{"ITEM_4", text("200512")}});
    EXPECT_TRUE(match("item_4='2005*'", r));
    EXPECT_TRUE(match("'2005*'=item_4", r));
    EXPECT_FALSE(match("item_4='2004*'", r));
    EXPECT_TRUE(match("item_4<>'2004*'", r));
    EXPECT_FALSE(match("item_4<>'2005*'", r));
    // A blank field does not start with '2005', so <> holds.
    EXPECT_TRUE(match("item_dqdm<>'2005*'", r));
    // In Sql mode '*' is an ordinary character, so only a stored "2005*" is equal.
    EXPECT_FALSE(match("item_4='2005*'", r, nullptr, ExprMode::Sql));
    EXPECT_TRUE(match("item_4='2005*'", row({{"ITEM_4", text("2005*")}}), nullptr, ExprMode::Sql));
}

TEST_F(ExprEval, ExactLiteralsBuiltFromValuesMatchOnlyThemselves)
{
    // A person named "张*" and a code "46*": as values they are text, never
    // patterns, in filters and statements alike; quotes are doubled.
    const FakeRow zhang = row({{"ITEM_3", text("张伟")}});
    const FakeRow star = row({{"ITEM_3", text("张*")}});
    const FakeRow quote = row({{"ITEM_3", text("O'Neil*")}});
    for (ExprMode mode : {ExprMode::Filter, ExprMode::Sql}) {
        // equalsFilter builds a condition that matches the value exactly even when it ends in '*',
        // so "张伟" fails and "张*" matches, in both modes.
        const QString f = equalsFilter(QStringLiteral("item_3"), QStringLiteral("张*"));
        EXPECT_FALSE(match(f.toUtf8().constData(), zhang, nullptr, mode)) << qPrintable(f);
        EXPECT_TRUE(match(f.toUtf8().constData(), star, nullptr, mode)) << qPrintable(f);
        // An apostrophe in the value is doubled inside the built literal, so the condition still
        // parses.
        const QString q = equalsFilter(QStringLiteral("item_3"), QStringLiteral("O'Neil*"));
        EXPECT_TRUE(match(q.toUtf8().constData(), quote, nullptr, mode)) << qPrintable(q);
        EXPECT_FALSE(
            match((q + QStringLiteral(" and item_3<>") + exactLiteral(QStringLiteral("O'Neil*"))).toUtf8().constData(),
                  quote, nullptr, mode));
        // exactLiteral keeps the value's trailing blanks, but comparison ignores them, so "张伟  "
        // still equals the stored "张伟".
        EXPECT_TRUE(match((QStringLiteral("item_3 = ") + exactLiteral(QStringLiteral("张伟  "))).toUtf8().constData(),
                          zhang, nullptr, mode))
            << "trailing blanks still do not count";
    }
    // Hand-written '张*' in Filter mode remains a prefix test and matches "张伟".
    EXPECT_TRUE(match("item_3='张*'", zhang)) << "a written pattern stays a pattern";

    // A prefix taken from a stored text: its own '*' and quotes are text.
    const FakeRow year = row({{"ITEM_4", text("2005000001")}});
    const FakeRow odd = row({{"ITEM_4", text("200*000001")}});
    const FakeRow quoted = row({{"ITEM_4", text("20'9000001")}});
    // prefixFilter(field, p) matches texts starting with p taken literally: for p = "200*" it
    // matches "200*000001" and not "2005000001", and an apostrophe in p is quoted.
    auto prefix = [&](const char *p, const FakeRow &r) {
        return match(prefixFilter(QStringLiteral("item_4"), QString::fromUtf8(p)).toUtf8().constData(), r);
    };
    EXPECT_TRUE(prefix("2005", year));
    EXPECT_FALSE(prefix("2005", odd));
    EXPECT_FALSE(prefix("200*", year));
    EXPECT_TRUE(prefix("200*", odd));
    EXPECT_TRUE(prefix("20'9", quoted));
    EXPECT_FALSE(prefix("20'9", year));
}

TEST_F(ExprEval, NumbersAgainstTextAndNumericFields)
{
    const FakeRow r =
        row({{"PATENT_ST", text("01")}, {"ITEM_45", Value::fromNumber(3)}, {"AMOUNT", Value::fromNumber(2.5)}});
    // Text field against a bare number: compared as numbers.
    EXPECT_TRUE(match("patent_st=1", r));
    // A text that is not a number, or a blank field, fails both '=' and '<>' against a number.
    EXPECT_FALSE(match("patent_st=1", row({{"PATENT_ST", text("x")}})));
    EXPECT_FALSE(match("patent_st<>1", row({{"PATENT_ST", text("x")}})));
    EXPECT_FALSE(match("patent_st<>1", row({})));
    // Numeric fields against numbers and numeric texts.
    EXPECT_TRUE(match("item_45=3 and item_45='3' and item_45>2.5 and item_45<=3.0 and amount<3", r));
    EXPECT_TRUE(match("item_45 > -1 and amount = '2.50'", r));
    // Two numeric fields compare as numbers: 3 > 2.5.
    EXPECT_TRUE(match("item_45 > amount", r));
    // A blank number field compares false whatever the operator.
    const FakeRow blank = row({});
    for (const char *cond : {"item_45=0", "item_45<>0", "item_45<1", "item_45>=0", "item_45='0'"})
        EXPECT_FALSE(match(cond, blank)) << cond;
    // Literals compare among themselves.
    EXPECT_FALSE(match("1=0", r));
    EXPECT_TRUE(match("1=0 or 'a'='a'", r));
    EXPECT_TRUE(match("'a'<'b' and 2>1.5 and -1<0", r));

    // A non-numeric literal against a numeric field throws; the message names the mismatch, the
    // field and the literal as written.
    const QString mismatch = errorFrom([&] { match("item_45='abc'", r); });
    EXPECT_TRUE(mismatch.contains(QStringLiteral("类型不符")) && mismatch.contains(QStringLiteral("字段 item_45"))
                && mismatch.contains(QStringLiteral("'abc'")))
        << mismatch.toStdString();
}

TEST_F(ExprEval, DatesLogicalsAndMemos)
{
    const FakeRow r = row({{"ITEM_DATE", Value::fromDate(QDate(2009, 1, 2))},
                           {"DONE", Value::fromBool(true)},
                           {"NOTE", text("long text")}});
    // Date literals may be written with dashes, as eight digits, with dots, or as month/day/year:
    // '1/2/2009' is 2 January 2009.
    for (const char *cond : {"item_date='2009-01-02'", "item_date='20090102'", "item_date='2009.01.02'",
                             "item_date='1/2/2009'", "item_date<'2009-01-03'", "item_date>'2008-12-31'"})
        EXPECT_TRUE(match(cond, r)) << cond;
    // Text that is no date, or a date that does not exist such as 30 February, throws instead of
    // comparing false.
    EXPECT_THROW(match("item_date='soon'", r), EngineError);
    EXPECT_THROW(match("item_date='2009-02-30'", r), EngineError);
    // A blank date field compares false.
    EXPECT_FALSE(match("item_date='2009-01-02'", row({})));

    // Logical fields accept 'T' and 'y' as true and 'F' and 'N' as false; any other text throws.
    EXPECT_TRUE(match("done='T' and done='y' and done<>'F'", r));
    EXPECT_TRUE(match("done='N'", row({{"DONE", Value::fromBool(false)}})));
    EXPECT_THROW(match("done='maybe'", r), EngineError);

    // Memo fields compare as text and support LIKE; a blank memo equals ''.
    EXPECT_TRUE(match("note='long text' and note like '%text'", r));
    EXPECT_TRUE(match("note=''", row({})));
}

TEST_F(ExprEval, Parameters)
{
    Params p;
    // Parameter names ignore case: set as "item_4" and "ITEM_190", used as ":ITEM_4" and
    // ":item_190". The trailing blanks in "K  " do not count.
    p.setText(QStringLiteral("item_4"), QStringLiteral("K  "));
    p.setText(QStringLiteral("ITEM_190"), QStringLiteral("3"));
    p.set(QStringLiteral("num"), Value::fromNumber(1));
    p.set(QStringLiteral("nothing"), Value::null());
    p.setText(QStringLiteral("bad"), QStringLiteral("x"));
    const FakeRow r = row({{"ITEM_4", text("K")}, {"ITEM_45", Value::fromNumber(3)}, {"PATENT_ST", text("1")}});

    EXPECT_TRUE(match("item_4=:ITEM_4", r, &p));
    EXPECT_TRUE(match("item_45=:item_190", r, &p)); // text parameter, numeric field
    EXPECT_TRUE(match("patent_st=:num", r, &p));    // number parameter, text field
    // A Null parameter fails both '=' and '<>'.
    EXPECT_FALSE(match("item_4=:nothing", r, &p));
    EXPECT_FALSE(match("item_4<>:nothing", r, &p));
    // A text parameter that is not a number throws against a numeric field.
    EXPECT_THROW(match("item_45=:bad", r, &p), EngineError);

    // item_dqdm is blank, so the left side is false and evaluation reaches the unset item_5, whose
    // name appears in the message.
    EXPECT_TRUE(
        errorFrom([&] { match("item_dqdm='D' or item_4=:item_5", r, &p); }).contains(QStringLiteral("参数“item_5”")));
    // With no Params at all, any parameter reference throws.
    EXPECT_THROW(match("item_4=:item_4", r, nullptr), EngineError);
    // Short-circuit: the unset parameter is never looked at.
    EXPECT_TRUE(match("item_4='K' or item_4=:unset", r, &p));
    EXPECT_FALSE(match("item_4='X' and item_4=:unset", r, &p));
}

TEST_F(ExprEval, LogicPrecedence)
{
    const FakeRow r = row({{"ITEM_4", text("a")}});
    // "and" binds tighter than "or": this reads as a or (b and c), which is true for "a".
    EXPECT_TRUE(match("item_4='a' or item_4='b' and item_4='c'", r));
    EXPECT_FALSE(match("(item_4='a' or item_4='b') and item_4='c'", r));
    // "not" binds tighter than "and", and "not not" cancels out.
    EXPECT_TRUE(match("not item_4='b' and not not item_4='a'", r));
    EXPECT_FALSE(match("NOT (item_4='a' OR item_4='b')", r));
}

TEST_F(ExprEval, LongOrChain)
{
    // A flat chain of 3001 terms; "K2999" matches the last term and "K3000" matches none.
    QString cond = QStringLiteral("1=0");
    for (int i = 0; i < 3000; ++i)
        cond += QStringLiteral(" or item_4='K%1'").arg(i);
    BoundExpr e(parseExpression(cond, ExprMode::Sql), schema, QStringLiteral("t"));
    EXPECT_TRUE(e.matches(row({{"ITEM_4", text("K2999")}})));
    EXPECT_FALSE(e.matches(row({{"ITEM_4", text("K3000")}})));
}

TEST_F(ExprEval, Like)
{
    const FakeRow r =
        row({{"ITEM_4", text("2009abc")}, {"ITEM_45", Value::fromNumber(125)}, {"ITEM_3", text("一二三")}});
    // '%' matches any run and '_' exactly one character, trailing pattern blanks do not count, a
    // numeric field is matched by its text (125 against '12_'), '_' spans one whole Chinese
    // character, and a blank text field is like ''.
    for (const char *cond : {"item_4 like '2009%'", "item_4 like'%abc'", "item_4 like '%09a%'", "item_4 like '2009___'",
                             "item_4 like '%'", "item_4 like '2009abc  '", "item_4 not like '2010%'",
                             "item_45 like '12_'", "item_3 like '_二_'", "item_3 like '%三'", "item_dqdm like ''"})
        EXPECT_TRUE(match(cond, r)) << cond;
    // LIKE is case-sensitive; six '_' fail on three Chinese characters, so '_' counts characters,
    // not bytes; a non-blank field is not like ''.
    for (const char *cond : {"item_4 like '2009'", "item_4 like '2009ABC'", "item_4 like '2009____'",
                             "item_4 not like '%c'", "item_3 like '______'", "item_4 like ''", "item_45 not like '%'"})
        EXPECT_FALSE(match(cond, r)) << cond;
    // A blank numeric field fails even '%'.
    EXPECT_FALSE(match("item_45 like '%'", row({})));
}

TEST_F(ExprEval, LikeEscapeMakesWildcardsMatchThemselves)
{
    const FakeRow r = row({{"ITEM_3", text("节能50%方案")}, {"ITEM_4", text("A_B")}, {"NOTE", text("C:\\x%")}});
    // In the C++ source "\\" is one backslash in the condition. With that escape, "\%" and "\_"
    // match themselves and "\\" matches one backslash; unescaped '%' stays a wildcard even when an
    // escape is declared.
    for (const char *cond :
         {"item_3 like '%50\\%%' escape '\\'", "item_4 like 'A\\_B' escape '\\'", "item_4 like 'A!_%' escape '!'",
          "note like '%\\\\x\\%' escape '\\'", "item_3 like '%%%' escape '\\'", "item_4 not like 'A\\%' escape '\\'"})
        EXPECT_TRUE(match(cond, r)) << cond;
    for (const char *cond : {"item_3 like '%500\\%%' escape '\\'", "item_4 like 'Ax\\_B' escape '\\'",
                             "item_4 like '\\%' escape '\\'", "item_3 like '节能\\%' escape '\\'"})
        EXPECT_FALSE(match(cond, r)) << cond;
    const FakeRow plain = row({{"ITEM_4", text("AxB")}});
    // Without an escape clause '_' matches the 'x'.
    EXPECT_TRUE(match("item_4 like 'A_B'", plain));
    // With the escape, "\_" needs a real underscore, so "AxB" fails.
    EXPECT_FALSE(match("item_4 like 'A\\_B' escape '\\'", plain));
    // The escape is one plain character.
    for (const char *bad : {"item_4 like 'a' escape", "item_4 like 'a' escape ''", "item_4 like 'a' escape 'ab'",
                            "item_4 like 'a' escape item_3", "item_4 = 'a' escape '!'"})
        EXPECT_THROW(parseExpression(QString::fromUtf8(bad), ExprMode::Sql), EngineError) << bad;
}

TEST_F(ExprEval, LikeWalksGbkCharacters)
{
    // Two characters sharing the lead byte 0x81; the first has 0x5F ('_') as
    // its second byte.
    const QString underTrail = gbk::decode("\x81\x5F", 2);
    const QString otherTrail = gbk::decode("\x81\x60", 2);
    // These checks confirm that each byte pair decodes to one real character, so the tests below
    // compare whole characters.
    ASSERT_EQ(underTrail.size(), 1);
    ASSERT_NE(underTrail[0], QChar(QChar::ReplacementCharacter));
    ASSERT_EQ(otherTrail.size(), 1);
    ASSERT_NE(otherTrail[0], QChar(QChar::ReplacementCharacter));

    // The pattern is put between quotes unescaped, so it must not contain an apostrophe.
    auto likes = [&](const QString &subject, const QString &pattern) {
        FakeRow r(schema, {{"ITEM_4", Value::fromString(subject)}});
        return BoundExpr(parseExpression(QStringLiteral("item_4 like '%1'").arg(pattern), ExprMode::Sql), schema,
                         QStringLiteral("t"))
            .matches(r);
    };
    // The character counts as one for '_', both alone and next to ASCII.
    EXPECT_TRUE(likes(underTrail, QStringLiteral("_")));
    EXPECT_FALSE(likes(underTrail, QStringLiteral("__")));
    EXPECT_TRUE(likes(QStringLiteral("x") + underTrail, QStringLiteral("x_")));
    EXPECT_TRUE(likes(underTrail + QStringLiteral("a"), QStringLiteral("_a")));
    EXPECT_TRUE(likes(underTrail, underTrail));
    // Its second byte is no wildcard inside the pattern.
    EXPECT_FALSE(likes(otherTrail, underTrail));
    EXPECT_FALSE(likes(otherTrail + QStringLiteral("z"), QStringLiteral("%") + underTrail + QStringLiteral("%")));
    // Nor is a '%' restart allowed to land inside a character (0x81 0x41 ends in 'A').
    const QString letterTrail = gbk::decode("\x81\x41", 2);
    EXPECT_FALSE(likes(letterTrail, QStringLiteral("%A")));
    // With a real 'A' after the character, "%A" matches that final 'A'.
    EXPECT_TRUE(likes(letterTrail + QStringLiteral("A"), QStringLiteral("%A")));
}

TEST_F(ExprEval, LikeStaysFastOnHostilePatterns)
{
    const FakeRow r =
        row({{"ITEM_3", Value::fromBytes(QByteArray(60, 'a'))}, {"NOTE", Value::fromBytes(QByteArray(20000, 'a'))}});
    EXPECT_FALSE(match("item_3 like '%a%a%a%a%a%a%a%a%a%a%a%a%b'", r));
    EXPECT_FALSE(match("note like '%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%b'", r));
    EXPECT_TRUE(match("note like '%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%'", r));
}

TEST_F(ExprEval, ValuesAndConditions)
{
    const FakeRow r = row({{"ITEM_4", text("K")}, {"ITEM_45", Value::fromNumber(7)}});
    Params p;
    p.setText(QStringLiteral("a"), QStringLiteral("pv"));
    auto eval = [&](const char *text) {
        return BoundExpr(parseExpression(QString::fromUtf8(text), ExprMode::Sql), schema, QStringLiteral("t"))
            .evaluate(r, &p);
    };
    // evaluate returns the expression's value rather than a match: a literal keeps its trailing
    // blank, a parameter's name ignores case, fields give their stored Value, and a comparison
    // yields a Bool.
    EXPECT_EQ(eval("'O''Brien '").text, QByteArray("O'Brien "));
    EXPECT_EQ(eval("-1.5").number, -1.5);
    EXPECT_EQ(eval(":A").text, QByteArray("pv"));
    EXPECT_EQ(eval("item_45").number, 7);
    EXPECT_EQ(eval("item_4").text, QByteArray("K"));
    EXPECT_EQ(eval("item_4='K'").type, Value::Type::Bool);
    EXPECT_TRUE(eval("item_4='K'").boolean);

    BoundExpr bare(parseExpression(QStringLiteral("item_4"), ExprMode::Sql), schema, QStringLiteral("t"));
    // matches() on an expression that is not a condition throws.
    EXPECT_THROW(bare.matches(r), EngineError);

    // Copies stay usable after the original is gone.
    BoundExpr copy;
    {
        BoundExpr original(parseExpression(QStringLiteral("item_4 like 'K%'"), ExprMode::Sql), schema,
                           QStringLiteral("t"));
        // Copy assignment from a BoundExpr that is then destroyed.
        copy = original;
    }
    EXPECT_TRUE(copy.matches(r));
    // Move construction from that copy.
    BoundExpr moved(std::move(copy));
    EXPECT_TRUE(moved.matches(r));
}

TEST(ExprCompareValues, Ordering)
{
    const Value null;
    const Value a = Value::fromBytes("a"), z = Value::fromBytes("z"), wide = Value::fromBytes("\xD6\xD0");
    // A Null Value sorts before text and equals another Null.
    EXPECT_LT(compareValues(null, a), 0);
    EXPECT_EQ(compareValues(null, Value()), 0);
    EXPECT_LT(compareValues(a, z), 0);
    EXPECT_LT(compareValues(z, wide), 0); // bytes compare unsigned
    // A proper prefix sorts first, but trailing blanks do not count.
    EXPECT_LT(compareValues(Value::fromBytes("ab"), Value::fromBytes("abc")), 0);
    EXPECT_EQ(compareValues(Value::fromBytes("ab  "), Value::fromBytes("ab")), 0);
    EXPECT_GT(compareValues(Value::fromNumber(10), Value::fromNumber(9.5)), 0);
    EXPECT_LT(compareValues(Value::fromDate(QDate(2008, 12, 31)), Value::fromDate(QDate(2009, 1, 1))), 0);
    EXPECT_LT(compareValues(Value::fromBool(false), Value::fromBool(true)), 0);
    // A text and a number are not converted: mixed types order by type, so the text "9" sorts
    // before the number 1.
    EXPECT_LT(compareValues(Value::fromBytes("9"), Value::fromNumber(1)), 0); // mixed: by type
}
