/*
 * Maps stored codes to the texts shown for sex, title, education and returned-from-abroad. Each
 * table is a function-local static, built on its first call and returned by reference, so all
 * callers share one copy. text looks a code up in any of these tables.
 */
#include "codetexts.h"

namespace codetexts {

// C++ initialises the function-local static once, on first use, even when several threads call at
// the same time.
const QHash<QString, QString> &sex()
{
    static const QHash<QString, QString> t = {{QStringLiteral("0"), QStringLiteral("男")},
                                              {QStringLiteral("1"), QStringLiteral("女")}};
    return t;
}

const QHash<QString, QString> &title()
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("1"), QStringLiteral("院士")},      {QStringLiteral("2"), QStringLiteral("正高")},
        {QStringLiteral("3"), QStringLiteral("副高")},      {QStringLiteral("4"), QStringLiteral("中级")},
        {QStringLiteral("5"), QStringLiteral("初级")},      {QStringLiteral("9"), QStringLiteral("其他")},
        {QStringLiteral("a"), QStringLiteral("两院院士")},  {QStringLiteral("b"), QStringLiteral("中科院院士")},
        {QStringLiteral("c"), QStringLiteral("工程院院士")}};
    return t;
}

const QHash<QString, QString> &education()
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("2"), QStringLiteral("博士研究生")}, {QStringLiteral("3"), QStringLiteral("硕士研究生")},
        {QStringLiteral("4"), QStringLiteral("大本")},       {QStringLiteral("5"), QStringLiteral("大专")},
        {QStringLiteral("6"), QStringLiteral("中专")},       {QStringLiteral("9"), QStringLiteral("其他")}};
    return t;
}

const QHash<QString, QString> &abroad()
{
    static const QHash<QString, QString> t = {{QStringLiteral("1"), QStringLiteral("是")},
                                              {QStringLiteral("0"), QStringLiteral("否")}};
    return t;
}

// QHash::value returns a default-constructed QString for an absent code, so a blank or unknown
// code shows as nothing rather than as the code itself.
QString text(const QHash<QString, QString> &table, const QString &code) { return table.value(code); }

} // namespace codetexts
