/*
 * Converts rows of a table file to and from the text form. storedText reads one column back as
 * bytes, by field kind. prepareRow fills a blank record from texts by position and sets memo texts
 * aside in `memos`, keyed by column index. copyRow chains storedText and prepareRow, and setText
 * overwrites one column by name. Memo texts are checked first, so a bad value throws before
 * anything is kept.
 */
#include "data/rows.h"

#include "db/database.h"
#include "db/error.h"
#include "db/memofile.h"

namespace data {

QByteArray storedText(const db::TableFile &t, int row, int field)
{
    const db::FieldDef &f = t.schema().fields[field];
    const char *rec = t.row(row);
    // The field kind picks the read path: text columns come from the record, memos from the memo
    // file, and every other kind from the engine's value conversion.
    switch (f.kind) {
    case db::FieldKind::Text: return t.fieldText(rec, field).toByteArray();
    case db::FieldKind::Memo: return t.memoText(rec, field);
    default: return t.fieldValue(rec, field).toBytes();
    }
}

namespace {

// A memo is stored only when the table will read it back as it was: text
// the engine's judge takes (whole GBK characters, no zero byte), and no byte
// 0x1A, which ends a memo's text in the memo file.
void checkMemoText(const db::TableFile &t, const db::FieldDef &f, const QByteArray &text)
{
    const QString where = QStringLiteral("数据表 %1 的备注字段 %2").arg(t.name(), f.name);
    // Checked before readability, so a memo with 0x1A is reported for that byte. For "ab\x1Acd",
    // end is 2 and the message names byte 3, counting from 1.
    if (const qsizetype end = text.indexOf('\x1A'); end >= 0)
        throw db::EngineError(QStringLiteral("%1 第 %2 个字节是 0x1A：备注文件中它表示文字结束，其后的文字会丢失，"
                                             "不能保存。")
                                  .arg(where)
                                  .arg(end + 1));
    // readableMemoLength is the length of the prefix the judge takes. When it is shorter than the
    // text, the byte at that index is the first one refused. For "abc\0", readable is 3 and byte 4
    // is reported as a zero byte.
    const qsizetype readable = db::readableMemoLength(text);
    if (readable == text.size())
        return;
    if (text.at(readable) == '\0')
        throw db::EngineError(
            QStringLiteral("%1 第 %2 个字节是零字节，不是文字，表中不能保存。").arg(where).arg(readable + 1));
    throw db::EngineError(
        QStringLiteral("%1 从第 %2 个字节起不是GBK编码的文字，表中不能保存。").arg(where).arg(readable + 1));
}

} // namespace

PreparedRow prepareRow(const db::TableFile &t, const QList<QByteArray> &values)
{
    PreparedRow p;
    // Columns not given keep the blank record's value. The loop bound drops values beyond the last
    // column, and columns past the end of `values` stay blank.
    p.record = db::blankRecord(t.schema());
    const auto &fields = t.schema().fields;
    for (int i = 0; i < values.size() && i < fields.size(); ++i) {
        if (fields[i].kind == db::FieldKind::Memo) {
            // An empty memo gets no entry in `memos`, so the row carries no text for that column.
            if (!values[i].isEmpty()) {
                checkMemoText(t, fields[i], values[i]);
                p.memos.insert(i, values[i]);
            }
            continue;
        }
        // A value that does not fit its column raises db::EngineError here.
        db::encodeFieldValue(t, p.record.data(), i, db::Value::fromBytes(values[i]));
    }
    return p;
}

PreparedRow copyRow(const db::TableFile &from, int row, const db::TableFile &to)
{
    QList<QByteArray> values;
    // Reads every column of `from`. prepareRow then places the values by position in `to`.
    for (int i = 0; i < from.schema().count(); ++i)
        values << storedText(from, row, i);
    return prepareRow(to, values);
}

void setText(const db::TableFile &t, PreparedRow &row, const QString &field, const QByteArray &value)
{
    db::encodeFieldValue(t, row.record.data(), fieldIndex(t, field), db::Value::fromBytes(value));
}

} // namespace data
