/*
 * Maps dBASE type letters to the engine's field kinds, places fields in a record, and converts
 * between the tagged Value and text. Each Value constructor sets the type and exactly one payload
 * member. toString switches on that type, and numbers go through formatNumber. parseNumber is the
 * reverse path and accepts only plain decimal text. Schema::layout has to run once the widths are
 * set, before any field offset or recordLength is read.
 */
#include "value.h"
#include "gbk.h"

#include <charconv>
#include <cmath>

namespace db {

FieldKind FieldDef::kindFor(char type, int width, int decimals)
{
    switch (type) {
    case 'C': return FieldKind::Text;
    case 'D': return FieldKind::Date;
    case 'M': return FieldKind::Memo;
    case 'L': return FieldKind::Logical;
    case 'N':
    case 'F':
        // An N column 12 wide with no decimals is already Float, and one 8 wide is Integer.
        if (decimals > 0 || width > 11)
            return FieldKind::Float;
        return width <= 6 ? FieldKind::SmallInt : FieldKind::Integer;
    // Any other type letter is read as Text rather than rejected.
    default: return FieldKind::Text;
    }
}

int Schema::indexOf(QStringView name) const
{
    // A linear scan: when two names differ only in case, the first one wins.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Schema::layout()
{
    // Widths 10 and 8 give offsets 1 and 11 and recordLength 19. Rerun this after any width
    // changes.
    int off = 1;
    for (auto &f : fields) {
        f.offset = off;
        off += f.width;
    }
    recordLength = off;
}

Value Value::fromBytes(const QByteArray &gbk)
{
    Value v;
    v.type = Type::Text;
    v.text = gbk;
    return v;
}

Value Value::fromString(const QString &s) { return fromBytes(gbk::encodeLossy(s)); }

Value Value::fromNumber(double d)
{
    Value v;
    v.type = Type::Number;
    v.number = d;
    return v;
}

Value Value::fromDate(const QDate &d)
{
    Value v;
    // An invalid date leaves the value Null rather than a Date holding an invalid QDate.
    if (d.isValid()) {
        v.type = Type::Date;
        v.date = d;
    }
    return v;
}

Value Value::fromBool(bool b)
{
    Value v;
    v.type = Type::Bool;
    v.boolean = b;
    return v;
}

QString Value::toString() const
{
    switch (type) {
    case Type::Null: return QString();
    case Type::Text: return gbk::decode(text);
    case Type::Number: return formatNumber(number);
    case Type::Date: return date.toString(QStringLiteral("yyyy-MM-dd"));
    case Type::Bool: return boolean ? QStringLiteral("T") : QStringLiteral("F");
    }
    return QString();
}

QByteArray Value::toBytes() const
{
    if (type == Type::Text)
        return text;
    // Numbers, dates and booleans print as ASCII, so their Latin-1 bytes are the same as their GBK
    // bytes.
    return toString().toLatin1();
}

QString formatNumber(double d)
{
    // Infinity and NaN print as "0", the same as zero.
    if (!std::isfinite(d))
        return QStringLiteral("0");
    if (d == 0)
        return QStringLiteral("0");
    // Shortest text that reads back as the same double; then, if it carries
    // binary noise from arithmetic (0.30000000000000004), the 15-digit form.
    char buf[64];
    // Fixed format with no precision gives the shortest digits that round-trip. For 1.0/3 that is
    // "0.3333333333333333", which has 16 fractional digits.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    int dot = s.indexOf(QLatin1Char('.'));
    // Values with six or fewer fractional digits, such as 2.5, keep the shortest form.
    if (dot >= 0 && s.size() - dot - 1 > 6) {
        char b2[64];
        auto r2 = std::to_chars(b2, b2 + sizeof b2, d, std::chars_format::general, 15);
        double back = 0;
        std::from_chars(b2, r2.ptr, back);
        // The 15-digit general form can come out in exponent notation, so it is read back into a
        // double and printed fixed. For 1.0/3 this gives "0.333333333333333", which is shorter and
        // so is chosen.
        auto r3 = std::to_chars(b2, b2 + sizeof b2, back, std::chars_format::fixed);
        QString t = QString::fromLatin1(b2, r3.ptr - b2);
        if (t.size() < s.size())
            s = t;
    }
    // Trailing zeros are stripped only after a dot, so "100" keeps its zeros.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

bool parseNumber(const char *p, qsizetype n, double &out)
{
    // Blanks and tabs are trimmed at both ends. Text that is only blanks fails.
    qsizetype b = 0, e = n;
    while (b < e && (p[b] == ' ' || p[b] == '\t'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\t'))
        --e;
    if (b == e)
        return false;
    const char *s = p + b;
    const char *end = p + e;
    // from_chars does not take a leading '+', so it is skipped here. A '-' is left for from_chars
    // to read.
    if (*s == '+')
        ++s;
    if (s == end)
        return false;
    // Only plain decimal notation: digits, one '.', optional leading '-'.
    const char *q = s;
    if (*q == '-')
        ++q;
    // At least one digit and at most one dot are required. "." and "1.2.3" fail, while " -12.50 "
    // gives -12.5.
    bool digit = false, dot = false;
    for (; q < end; ++q) {
        if (*q >= '0' && *q <= '9')
            digit = true;
        else if (*q == '.' && !dot)
            dot = true;
        else
            return false;
    }
    if (!digit)
        return false;
    auto r = std::from_chars(s, end, out, std::chars_format::fixed);
    // The whole text must be consumed, and a value out of range sets ec, so both cases return
    // false.
    return r.ec == std::errc() && r.ptr == end;
}

bool parseNumber(QStringView text, double &out)
{
    QByteArray b = text.toLatin1();
    // Any character above 0x7F is refused, for example full-width digits, which toLatin1 could not
    // carry.
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return parseNumber(b.constData(), b.size(), out);
}

} // namespace db
