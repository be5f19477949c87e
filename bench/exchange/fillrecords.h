/*
 * Builds a data folder of exchange-shaped records for the benchmarks. It lays out the folder,
 * opens the record table and its four sub-tables, and for each record appends one main row and
 * then its sub-rows, all carrying the same ITEM_4 key. Every table is synced once, after the last
 * append. Chinese text is GBK-encoded; memo fields travel as memo bytes beside the fixed-width
 * record. No row is marked deleted.
 */
#pragma once

// Fills a data folder with records shaped like real ones, for the exchange
// benchmarks: every record has 3 persons, 2 cooperating organisations, 2
// committee members and 1 patent, a summary memo of about 600 bytes and
// Chinese names.  Keys run over the years 2000 to 2019.

#include "data/rows.h"
#include "data/schema.h"
#include "db/gbk.h"

namespace benchfill {

using namespace exchange;

// Shorthand for GBK encoding of literal text; every Chinese value in fill goes through it.
inline QByteArray g(const QString &s) { return db::gbk::encodeLossy(s); }

inline void fill(const QString &folder, int records)
{
    data::layOutDataFolder(folder);
    const data::TablePtr kjcg = data::openTableFile(folder, data::file::kjcg);
    const data::TablePtr cgwcr = data::openTableFile(folder, data::file::cgwcr);
    const data::TablePtr cgwcdw = data::openTableFile(folder, data::file::cgwcdw);
    const data::TablePtr jdwyhmd = data::openTableFile(folder, data::file::jdwyhmd);
    const data::TablePtr zlqk = data::openTableFile(folder, data::file::zlqk);
    // Twenty-five copies of a 13-character phrase, then CRLF and a three-character second
    // paragraph: 650 + 2 + 6 = 658 GBK bytes, shared by every record.
    const QByteArray memo = g(QStringLiteral("本成果研究了一种新的方法，").repeated(25) + QStringLiteral("\r\n第二段"));
    // Starts from a blank prepared row, then routes each named value by its field's kind: memo
    // fields go into p.memos under their field index, and all other fields are set through
    // setText. Every name passed must be a field of t.
    const auto row = [](const data::TablePtr &t, const QList<QPair<const char *, QByteArray>> &values) {
        data::PreparedRow p = data::prepareRow(*t, {});
        for (const auto &v : values) {
            const int i = t->schema().indexOf(QString::fromLatin1(v.first));
            if (t->schema().fields[i].kind == db::FieldKind::Memo)
                p.memos.insert(i, v.second);
            else
                data::setText(*t, p, QString::fromLatin1(v.first), v.second);
        }
        t->appendRow(p.record, p.memos);
    };
    for (int r = 0; r < records; ++r) {
        // The year cycles through 2000..2019 by r % 20, followed by the last six digits of 100000
        // + r. For example, r = 7 gives "2007100007" and r = 25 gives "2005100025". Keys stay
        // distinct while r is below 900000.
        const QByteArray key = QByteArray::number(2000 + r % 20) + QByteArray::number(100000 + r).right(6);
        const QByteArray n = QByteArray::number(r);
        row(kjcg, {{"ITEM_4", key},
                   {"ITEM_DQDM", "."},
                   {"ITEM_3", g(QStringLiteral("一种新型材料的研究")) + n},
                   {"ITEM_9", g(QStringLiteral("某某研究院"))},
                   {"ITEM_CGLB", QByteArray::number(1 + r % 3)},
                   {"ITEM_121", "2005-03-01"},
                   {"ITEM_13_1", memo},
                   {"ITEM_14", g(QStringLiteral("材料;方法;应用"))},
                   {"ITEM_45", "12.5"}});
        // The person number goes into both ITEM_187 and ITEM_NO, and is also appended to the name
        // with the record number, so no two person names repeat.
        for (int p = 1; p <= 3; ++p)
            row(cgwcr, {{"ITEM_4", key},
                        {"ITEM_DQDM", "."},
                        {"ITEM_187", QByteArray::number(p)},
                        {"ITEM_180", g(QStringLiteral("张三")) + n + QByteArray::number(p)},
                        {"ITEM_181", "1"},
                        {"ITEM_185", g(QStringLiteral("某某研究院"))},
                        {"ITEM_186", g(QStringLiteral("主要完成人"))},
                        {"ITEM_188", "0"},
                        {"ITEM_NO", QByteArray::number(p)}});
        for (int o = 1; o <= 2; ++o)
            row(cgwcdw, {{"ITEM_4", key},
                         {"ITEM_DQDM", "."},
                         {"ITEM_176", QByteArray::number(o)},
                         {"ITEM_170", g(QStringLiteral("协作单位"))},
                         {"ITEM_171", g(QStringLiteral("北京市海淀区"))}});
        for (int m = 1; m <= 2; ++m)
            row(jdwyhmd, {{"ITEM_4", key},
                          {"ITEM_DQDM", "."},
                          {"ITEM_190", QByteArray::number(m)},
                          {"ITEM_192", g(QStringLiteral("李四"))},
                          {"ITEM_195", g(QStringLiteral("某大学"))}});
        row(zlqk, {{"ITEM_4", key},
                   {"ITEM_DQDM", "."},
                   {"ITEM_NO", "1"},
                   {"PATENT_NO", "ZL" + key},
                   {"PATENT_NAM", g(QStringLiteral("一种装置"))}});
    }
    // A single sync per table after all appends.
    for (const data::TablePtr &t : {kjcg, cgwcr, cgwcdw, jdwyhmd, zlqk})
        t->sync();
}

} // namespace benchfill
