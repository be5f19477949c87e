#include "data/rows.h"

#include "db/database.h"
#include "db/error.h"

namespace data {

QByteArray storedText(const db::TableFile &t, int row, int field)
{
    const db::FieldDef &f = t.schema().fields[field];
    const char *rec = t.row(row);
    switch (f.kind) {
    case db::FieldKind::Text: return t.fieldText(rec, field).toByteArray();
    case db::FieldKind::Memo: return t.memoText(rec, field);
    default: return t.fieldValue(rec, field).toBytes();
    }
}

PreparedRow prepareRow(const db::TableFile &t, const QList<QByteArray> &values)
{
    PreparedRow p;
    p.record = db::blankRecord(t.schema());
    const auto &fields = t.schema().fields;
    for (int i = 0; i < values.size() && i < fields.size(); ++i) {
        if (fields[i].kind == db::FieldKind::Memo) {
            if (!values[i].isEmpty())
                p.memos.insert(i, values[i]);
            continue;
        }
        db::encodeFieldValue(t, p.record.data(), i, db::Value::fromBytes(values[i]));
    }
    return p;
}

PreparedRow copyRow(const db::TableFile &from, int row, const db::TableFile &to)
{
    QList<QByteArray> values;
    for (int i = 0; i < from.schema().count(); ++i)
        values << storedText(from, row, i);
    return prepareRow(to, values);
}

void setText(const db::TableFile &t, PreparedRow &row, const QString &field, const QByteArray &value)
{
    db::encodeFieldValue(t, row.record.data(), fieldIndex(t, field), db::Value::fromBytes(value));
}

} // namespace data
