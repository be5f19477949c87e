/*
 * Turns Values into the fixed-width cells of a dBASE record. encodeFieldValue looks up the field
 * in the table's schema and writes its cell in place inside `record`. Whenever a value cannot be
 * stored exactly, it throws through doesNotFit, with the field, the table and a quoted head of the
 * value. blankRecord gives an all-blank record of the schema's length. Memo fields are refused
 * here.
 */
#include "recordcodec.h"
#include "error.h"
#include "gbk.h"

#include "base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace db {

QByteArray blankRecord(const Schema &schema) { return QByteArray(schema.recordLength, ' '); }

namespace {

// `value` as a message quotes it: its head only, whatever its size.
QString shownValue(const Value &v)
{
    // Text values are shortened as GBK bytes; other values through their string form.
    return v.type == Value::Type::Text ? gbk::excerpt(v.text) : base::excerpt(v.toString());
}

[[noreturn]] void doesNotFit(const TableFile &t, const FieldDef &f, const Value &value, const QString &why)
{
    throw EngineError(
        QStringLiteral("数据表 %3 的字段 %2 放不下“%1”：%4").arg(shownValue(value), f.name, t.name(), why));
}

QString decimalsText(const FieldDef &f)
{
    return f.decimals == 0 ? QStringLiteral("字段 N(%1,0) 只能存整数").arg(f.width)
                           : QStringLiteral("字段 N(%1,%2) 只保留 %2 位小数").arg(f.width).arg(f.decimals);
}

QDate parseDateText(const QString &s)
{
    const QString t = s.trimmed();
    // The formats are tried in order and the first valid date wins. A text matching none gives an
    // invalid date, which the caller reports.
    for (const char *fmt : {"yyyy-MM-dd", "yyyyMMdd", "yyyy.MM.dd", "yyyy/M/d", "M/d/yyyy", "yyyy-M-d"}) {
        QDate d = QDate::fromString(t, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    return QDate();
}

void putRight(char *cell, int width, const QByteArray &text)
{
    std::memset(cell, ' ', size_t(width));
    // The text is right-aligned; the caller has already checked that it fits the width.
    std::memcpy(cell + width - text.size(), text.constData(), size_t(text.size()));
}

} // namespace

void encodeFieldValue(const TableFile &t, char *record, int field, const Value &v)
{
    const FieldDef &f = t.schema().fields[field];
    char *cell = record + f.offset;
    // A null value blanks every kind of cell except a memo, which goes on to the switch and
    // throws.
    if (v.isNull() && f.kind != FieldKind::Memo) {
        std::memset(cell, ' ', size_t(f.width));
        return;
    }
    switch (f.kind) {
    case FieldKind::Text: {
        QByteArray bytes = v.toBytes();
        // Trailing blanks are padding anyway.
        while (bytes.endsWith(' '))
            bytes.chop(1);
        // Length is counted in bytes after trailing blanks are removed, so "ab" plus three blanks
        // still fits a 2-byte field.
        if (bytes.size() > f.width)
            doesNotFit(t, f, Value::fromBytes(bytes),
                       QStringLiteral("它占 %1 个字节（一个汉字占 2 个字节），字段只有 %2 个字节")
                           .arg(bytes.size())
                           .arg(f.width));
        std::memset(cell, ' ', size_t(f.width));
        std::memcpy(cell, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case FieldKind::Float:
    case FieldKind::SmallInt:
    case FieldKind::Integer: {
        // The number comes from a number value or from parsed text. Blank text blanks the cell,
        // and any other type is rejected.
        double d = 0;
        if (v.type == Value::Type::Number) {
            d = v.number;
        } else if (v.type == Value::Type::Text) {
            if (v.text.trimmed().isEmpty()) {
                std::memset(cell, ' ', size_t(f.width));
                return;
            }
            if (!parseNumber(v.text.constData(), v.text.size(), d))
                doesNotFit(t, f, v, QStringLiteral("它不是数字"));
        } else {
            doesNotFit(t, f, v, QStringLiteral("它不是数字"));
        }
        if (!std::isfinite(d))
            doesNotFit(t, f, v, QStringLiteral("它不是数字"));
        if (f.kind != FieldKind::Float) {
            // Integer kinds reject a fractional part above 1e-9: 2.5 is refused, while
            // 3.0000000001 is rounded to 3. SmallInt then allows -32768 to 32767.
            if (std::fabs(d - std::round(d)) > 1e-9)
                doesNotFit(t, f, v, QStringLiteral("字段只能存整数"));
            d = std::round(d);
            const double lo = f.kind == FieldKind::SmallInt ? -32768 : -2147483648.0;
            const double hi = f.kind == FieldKind::SmallInt ? 32767 : 2147483647.0;
            if (d < lo || d > hi)
                doesNotFit(t, f, v, QStringLiteral("它超出了 %1 到 %2 的范围").arg(formatNumber(lo), formatNumber(hi)));
        }
        // More decimals than the field keeps would be rounded away unseen.
        if (v.type == Value::Type::Text) {
            const QByteArray digits = v.text.trimmed();
            const qsizetype dot = digits.indexOf('.');
            qsizetype exp = digits.indexOf('e');
            if (exp < 0)
                exp = digits.indexOf('E');
            // Into N(8,2), "1.250" passes because trailing zeros leave two decimals, while "1.255"
            // is refused. Exponent forms skip this count and rely on the rounding check below.
            if (dot >= 0 && exp < 0) {
                QByteArray fraction = digits.mid(dot + 1);
                while (fraction.endsWith('0'))
                    fraction.chop(1);
                if (fraction.size() > f.decimals)
                    doesNotFit(t, f, v, decimalsText(f));
            }
        }
        QByteArray text = QByteArray::number(d, 'f', f.decimals);
        // Formatting to the field's decimals must not lose value. The check is relative to the
        // size of the number, with an absolute 1e-9 below magnitude 1.
        if (std::fabs(text.toDouble() - d) > 1e-9 * qMax(1.0, std::fabs(d)))
            doesNotFit(t, f, v, decimalsText(f));
        if (text.startsWith("-") && text.count('0') + text.count('.') == text.size() - 1)
            text.remove(0, 1); // "-0.00"
        // The width counts the sign and the dot: -12.50 needs 6 characters, so N(5,2) refuses it.
        if (text.size() > f.width)
            doesNotFit(t, f, v,
                       QStringLiteral("它需要 %1 个字符，字段 N(%2,%3) 只有 %2 个字符宽")
                           .arg(text.size())
                           .arg(f.width)
                           .arg(f.decimals));
        putRight(cell, f.width, text);
        return;
    }
    case FieldKind::Date: {
        QDate d;
        if (v.type == Value::Type::Date)
            d = v.date;
        else if (v.type == Value::Type::Text) {
            if (v.text.trimmed().isEmpty()) {
                std::memset(cell, ' ', size_t(f.width));
                return;
            }
            d = parseDateText(v.toString());
        }
        // Other value types leave the date invalid. Years from 1 to 9999 make yyyyMMdd exactly the
        // 8 bytes copied.
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            doesNotFit(t, f, v, QStringLiteral("它不是日期"));
        QByteArray text = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(cell, text.constData(), 8);
        return;
    }
    case FieldKind::Logical: {
        bool b = false;
        if (v.type == Value::Type::Bool)
            b = v.boolean;
        else if (v.type == Value::Type::Number)
            b = v.number != 0;
        else {
            // Any nonzero number means true. Text accepts T, Y, TRUE or 1 and F, N, FALSE or 0 in
            // any case, and blank text leaves the cell blank.
            const QByteArray s = v.toBytes().trimmed().toUpper();
            if (s == "T" || s == "Y" || s == "TRUE" || s == "1")
                b = true;
            else if (s == "F" || s == "N" || s == "FALSE" || s == "0")
                b = false;
            else if (s.isEmpty()) {
                cell[0] = ' ';
                return;
            } else
                doesNotFit(t, f, v, QStringLiteral("它不是逻辑值（真或假）"));
        }
        cell[0] = b ? 'T' : 'F';
        return;
    }
    case FieldKind::Memo:
        // Memo cells hold block numbers, so memo text must be written through the dataset.
        throw EngineError(QStringLiteral("数据表 %2 的备注字段 %1 须通过数据集写入").arg(f.name, t.name()));
    }
}

} // namespace db
