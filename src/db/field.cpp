/*
 * Gives a dataset's field read and write access to the current record's value, and converts
 * between the stored Value and integers, floats, dates, booleans and typed text. Each accessor
 * reads through the owning dataset's currentValue and each setter writes through setCurrentValue,
 * so every conversion uses the record the dataset is on when it is called. Lookup fields are those
 * whose index lies at or past the table schema's count; they have no stored definition and are
 * handled as text.
 */
#include "database.h"
#include "dataset.h"
#include "error.h"
#include "gbk.h"

#include "base/text.h"

#include <cmath>
#include <cstring>

namespace db {

// ---------------------------------------------------------------------------
// Field

QString Field::name() const { return m_ds->fieldNames().value(m_index); }

// Lookup fields have no schema entry, so they report Text here and a size of 0 below instead of
// indexing the schema's fields.
FieldKind Field::kind() const { return isLookup() ? FieldKind::Text : m_ds->schema().fields[m_index].kind; }

int Field::size() const { return isLookup() ? 0 : m_ds->schema().fields[m_index].width; }

bool Field::isLookup() const { return m_index >= m_ds->schema().count(); }

Value Field::value() const { return m_ds->currentValue(m_index); }

// std::round rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3; a result outside the
// 32-bit range throws instead of wrapping.
qint32 Field::asInteger() const
{
    double d = asFloat();
    double r = std::round(d);
    if (r < -2147483648.0 || r > 2147483647.0)
        throw EngineError(QStringLiteral("字段 %2 的值 %1 超出了整数范围").arg(formatNumber(d), name()));
    return qint32(r);
}

double Field::asFloat() const
{
    const Value v = value();
    switch (v.type) {
    case Value::Type::Null: return 0;
    case Value::Type::Number: return v.number;
    case Value::Type::Bool: return v.boolean ? 1 : 0;
    // A date counts as its Julian day number, so a later date gives a larger number.
    case Value::Type::Date: return double(v.date.toJulianDay());
    case Value::Type::Text: {
        double d;
        if (!parseNumber(v.text.constData(), v.text.size(), d))
            throw EngineError(
                QStringLiteral("字段 %2 的值“%1”不是有效的数字").arg(base::excerpt(v.toString()), name()));
        return d;
    }
    }
    return 0;
}

QDate Field::asDate() const
{
    const Value v = value();
    if (v.type == Value::Type::Date)
        return v.date;
    if (v.type == Value::Type::Text) {
        QDate d = QDate::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            throw EngineError(
                QStringLiteral("字段 %2 的值“%1”不是有效的日期").arg(base::excerpt(v.toString()), name()));
        return d;
    }
    return QDate();
}

bool Field::asBoolean() const
{
    const Value v = value();
    if (v.type == Value::Type::Bool)
        return v.boolean;
    if (v.type == Value::Type::Number)
        return v.number != 0;
    // Any other value is read from its bytes, trimmed and upper-cased: "t", "y" or "true" in any
    // letter case are true, everything else is false.
    const QByteArray s = v.toBytes().trimmed().toUpper();
    return s == "T" || s == "Y" || s == "TRUE";
}

void Field::setValue(const Value &v) { m_ds->setCurrentValue(m_index, v); }

void Field::setAsString(const QString &text)
{
    if (!isLookup()) {
        const FieldDef &f = m_ds->schema().fields[m_index];
        // Text and memo fields store GBK bytes, so text holding a character GBK lacks is refused
        // rather than stored with '?'; an empty text becomes Null.
        if (f.kind == FieldKind::Text || f.kind == FieldKind::Memo) {
            QByteArray bytes;
            if (!gbk::encode(text, bytes))
                throw EngineError(QStringLiteral("文本“%1”中有无法用 GBK 编码保存的字符，不能存入数据表 %3 的字段 %2")
                                      .arg(base::excerpt(text), f.name, m_ds->tableName()));
            setValue(bytes.isEmpty() ? Value() : Value::fromBytes(bytes));
            return;
        }
    }
    // Other kinds, and lookup fields, take the text untrimmed; only an all-blank text becomes
    // Null.
    setValue(text.trimmed().isEmpty() ? Value() : Value::fromString(text));
}

} // namespace db
