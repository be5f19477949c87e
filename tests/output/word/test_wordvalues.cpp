// The value routines: dictionary lists, periods, keywords, dates, padding.

#include "output/word/wordvalues.h"

#include <gtest/gtest.h>

using namespace word;

namespace {
// Code "1" of key "k" is added twice with different names, so the lookups below show which row a
// repeated code resolves to.
CodeTables tables()
{
    CodeTables t;
    t.addDict("k", "1", QStringLiteral("甲"));
    t.addDict("k", "2", QStringLiteral("乙"));
    t.addDict("k", "3", QStringLiteral("丙"));
    t.addDict("k", "1", QStringLiteral("后来的甲"));
    return t;
}
} // namespace

TEST(WordValues, DictionaryNames)
{
    const CodeTables t = tables();
    // Lookups match key and code exactly, and an unknown code or an unknown key gives an empty
    // string.
    EXPECT_EQ(getDictName(t, "k", "1"), QStringLiteral("甲")) << "the first row of a code wins";
    EXPECT_EQ(getDictName(t, "k", "9"), QString());
    EXPECT_EQ(getDictName(t, "other", "1"), QString());

    // getDictNames2 trims blanks around the codes and reads at most two of them; the expectations
    // below fix exactly when a ; is kept in the result.
    EXPECT_EQ(getDictNames2(t, "k", ""), QString());
    EXPECT_EQ(getDictNames2(t, "k", "2"), QStringLiteral("乙"));
    EXPECT_EQ(getDictNames2(t, "k", "2;"), QStringLiteral("乙;"));
    EXPECT_EQ(getDictNames2(t, "k", " 1 ; 3;"), QStringLiteral("甲;丙"));
    EXPECT_EQ(getDictNames2(t, "k", "1;2;3;"), QStringLiteral("甲;乙")) << "a third code is ignored";
    EXPECT_EQ(getDictNames2(t, "k", "1;2"), QStringLiteral("甲;")) << "a second code needs its ;";

    // getDictNameList names each code that a ; ends and writes a ; after each name, so "1;2;3;"
    // gives three names with three separators.
    EXPECT_EQ(getDictNameList(t, "k", ""), QString());
    EXPECT_EQ(getDictNameList(t, "k", "1;2;3;"), QStringLiteral("甲;乙;丙;"));
    EXPECT_EQ(getDictNameList(t, "k", "1;3"), QStringLiteral("甲;")) << "a last code without ; is dropped";
    EXPECT_EQ(getDictNameList(t, "k", "3"), QStringLiteral(";"));
}

TEST(WordValues, Periods)
{
    // Dots become 年 and 月, the blanks before 至 are dropped, and a side that is missing comes back
    // empty.
    EXPECT_EQ(splitDateRange(QStringLiteral("2004.01   至2006.12")),
              std::make_pair(QStringLiteral("2004年01月"), QStringLiteral("2006年12月")));
    EXPECT_EQ(splitDateRange(QString()), std::make_pair(QString(), QString()));
    EXPECT_EQ(splitDateRange(QStringLiteral("   至2006.12")), std::make_pair(QString(), QStringLiteral("2006年12月")));
    EXPECT_EQ(splitDateRange(QStringLiteral("2004.01")), std::make_pair(QStringLiteral("2004年01月"), QString()));
    EXPECT_EQ(splitDateRange(QStringLiteral("2004.01至2006.12")),
              std::make_pair(QStringLiteral("2004年01月"), QStringLiteral("2006年12月")))
        << "a period without blanks keeps the last digit of its start";
    // Split where the printed cover splits it: at a dash or a tilde too.
    for (const QString &p : {QStringLiteral("2019.03-2023.11"), QStringLiteral("2019.03—2023.11"),
                             QStringLiteral("2019.03~2023.11"), QStringLiteral("2019.03 ～ 2023.11")})
        EXPECT_EQ(splitDateRange(p), std::make_pair(QStringLiteral("2019年03月"), QStringLiteral("2023年11月")))
            << p.toStdString();
    // A period already written with 年 and 月 is split at 至 and kept as written, so the month is not
    // zero-padded.
    EXPECT_EQ(splitDateRange(QStringLiteral("2019年3月至2023年11月")),
              std::make_pair(QStringLiteral("2019年3月"), QStringLiteral("2023年11月")));
    EXPECT_EQ(splitDateRange(QStringLiteral("自立项起三年")), std::make_pair(QStringLiteral("自立项起三年"), QString()))
        << "a text that is no period goes in whole";
}

TEST(WordValues, KeywordsAndDates)
{
    using A = std::array<QString, 3>;
    // Only the first three ;-separated parts are kept; missing parts, and every part of an empty
    // string, come back empty.
    EXPECT_EQ(splitSemicolon3(QStringLiteral("甲")), (A{QStringLiteral("甲"), {}, {}}));
    EXPECT_EQ(splitSemicolon3(QStringLiteral("甲;乙")), (A{QStringLiteral("甲"), QStringLiteral("乙"), {}}));
    EXPECT_EQ(splitSemicolon3(QStringLiteral("甲;乙;丙;丁")),
              (A{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(splitSemicolon3(QString()), (A{}));

    // splitDate cuts by position, counting a double-byte character as two: the year is the first
    // four, the month the two after a separator, the day the two after the next. The separator
    // character therefore does not matter, and a missing day is empty.
    EXPECT_EQ(splitDate(QStringLiteral("2006.05.17")), (A{"2006", "05", "17"}));
    EXPECT_EQ(splitDate(QStringLiteral("2006-05-17")), (A{"2006", "05", "17"})) << "cut by position";
    EXPECT_EQ(splitDate(QString()), (A{}));
    EXPECT_EQ(splitDate(QStringLiteral("2006.05")), (A{"2006", "05", ""}));
    // Double-byte characters count two bytes and are never cut in half.
    EXPECT_EQ(splitDate(QStringLiteral("二〇.05.17")), (A{QStringLiteral("二〇"), "05", "17"}));
}

TEST(WordValues, PaddingCountsGbkBytes)
{
    // padded counts a double-byte character as two bytes and appends \r only while the text is
    // shorter than the width. 名 plus 39 x is 41 bytes, under 42, so it gets \r; 名 plus 40 x is
    // exactly 42 and gets none.
    EXPECT_EQ(padded(QString(), 42), QStringLiteral("\r"));
    EXPECT_EQ(padded(QStringLiteral("名") + QString(39, u'x'), 42), QStringLiteral("名") + QString(39, u'x') + "\r");
    EXPECT_EQ(padded(QStringLiteral("名") + QString(40, u'x'), 42), QStringLiteral("名") + QString(40, u'x'));
}

TEST(WordValues, CodeToTextTables)
{
    // The codes are compared exactly: a leading blank or a different letter case finds nothing,
    // and an unlisted code such as education "1" gives an empty string.
    EXPECT_EQ(sexText("0"), QStringLiteral("男"));
    EXPECT_EQ(sexText("1"), QStringLiteral("女"));
    EXPECT_EQ(sexText(" 1"), QString());
    EXPECT_EQ(titleText("b"), QStringLiteral("中科院院士"));
    EXPECT_EQ(titleText("c"), QStringLiteral("工程院院士"));
    EXPECT_EQ(titleText("C"), QString());
    EXPECT_EQ(educationText("1"), QString());
    EXPECT_EQ(educationText("6"), QStringLiteral("中专"));
    EXPECT_EQ(abroadText("0"), QStringLiteral("否"));
}
