/*
 * Writes and reads the tab-separated exchange text. formatLine writes one record as a CRLF-ended
 * line: the first value is never quoted, middle values are quoted only when needed, and the last
 * value follows the LineStyle. TextReader reads such text back row by row with the matching rules;
 * only a CRLF pair ends a line, and a quoted value may span TABs and line ends. readExchangeText
 * first rejects UTF-8 and UTF-16 texts through checkTextEncoding, then runs the reader.
 */
#include "exchange/format.h"

#include "base/text.h"

#include <algorithm>

namespace exchange {

namespace {
constexpr char kQuote = '"';
constexpr char kTab = '\t';
} // namespace

// Each quote is doubled, e.g. a"b becomes a""b; unescapeTextQuotes turns each pair back into one.
QByteArray escapeTextQuotes(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        out.append(c);
        if (c == kQuote)
            out.append(kQuote);
    }
    return out;
}

QByteArray unescapeTextQuotes(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        out.append(value[i]);
        if (value[i] == kQuote && i + 1 < value.size() && value[i + 1] == kQuote)
            ++i;
    }
    return out;
}

int countQuotes(QByteArrayView value)
{
    int n = 0;
    for (char c : value)
        n += c == kQuote;
    return n;
}

// Quotes are added only when the value starts with a quote or holds a TAB, CR or LF. For example,
// "x becomes """x", while a"b stays as it is, because a quote later in a value does not start a
// quoted read.
QByteArray quoteValue(QByteArrayView value)
{
    bool needs = !value.isEmpty() && value[0] == kQuote;
    for (char c : value) {
        if (c == kTab || c == '\r' || c == '\n') {
            needs = true;
            break;
        }
    }
    if (!needs)
        return value.toByteArray();
    return kQuote + escapeTextQuotes(value) + kQuote;
}

// TAB, CR and LF become blanks and leading quotes are removed, e.g. ""ab TAB c gives "ab c".
QByteArray plainValue(QByteArrayView value)
{
    QByteArray out = value.toByteArray();
    for (char &c : out) {
        if (c == kTab || c == '\r' || c == '\n')
            c = ' ';
    }
    qsizetype lead = 0;
    while (lead < out.size() && out[lead] == kQuote)
        ++lead;
    out.remove(0, lead);
    return out;
}

// The reader never takes the first column as quoted, so a TAB, and the CR of each CRLF, become
// blanks; a lone CR or LF is kept, since it does not end a line.
QByteArray firstValue(QByteArrayView value)
{
    QByteArray out = value.toByteArray();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == kTab || (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n'))
            out[i] = ' ';
    }
    return out;
}

// For example, {A, b TAB c, d} with PlainLast gives A, TAB, the quoted "b TAB c", TAB, d and CRLF;
// TrailingTab also adds a TAB after d. With a single value and PlainLast, that value goes through
// plainValue.
QByteArray formatLine(const QList<QByteArray> &values, LineStyle style)
{
    QByteArray line;
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        if (last && style == LineStyle::PlainLast)
            line += plainValue(values[i]);
        else if (i == 0)
            line += firstValue(values[i]);
        else if (last && style == LineStyle::QuotedLast)
            line += kQuote + escapeTextQuotes(values[i]) + kQuote;
        else
            line += quoteValue(values[i]);
        if (!last || style == LineStyle::TrailingTab)
            line += kTab;
    }
    line += "\r\n";
    return line;
}

namespace {

bool isBlankByte(char c) { return quint8(c) <= 0x20; }

// Trimmed as other installations trim: every byte up to the blank (control
// bytes included) goes at both ends.
QByteArrayView trimmedText(QByteArrayView v)
{
    while (!v.isEmpty() && isBlankByte(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlankByte(v.back()))
        v.chop(1);
    return v;
}

// One pass over the bytes of an exchange text, a row at a time.
class TextReader {
public:
    // At least one column is assumed. m_file refers to the caller's string, so the reader must not
    // outlive it.
    TextReader(QByteArrayView bytes, int columns, const QString &fileName, LineStyle style)
        : m_p(bytes.data()), m_n(bytes.size()), m_columns(std::max(columns, 1)), m_file(fileName),
          m_quotedLast(style == LineStyle::QuotedLast)
    {}

    QList<TextRow> rows()
    {
        QList<TextRow> out;
        // Each pass handles either one blank line or one record; records that end early are padded
        // with empty values up to the column count.
        while (m_pos < m_n) {
            // A line blank after trimming gives no row, whatever its TABs.
            const qsizetype end = lineEnd(m_pos);
            if (trimmedText(QByteArrayView(m_p + m_pos, end - m_pos)).isEmpty()) {
                // min() keeps the position at the end when the text ends without a CRLF.
                m_pos = std::min(end + 2, m_n);
                ++m_line;
                continue;
            }
            TextRow row;
            row.line = m_line;
            readRecord(row.values);
            while (row.values.size() < m_columns)
                row.values.append(QByteArray());
            out.append(std::move(row));
        }
        return out;
    }

private:
    // Only CR followed by LF ends a line; a lone CR or LF stays part of a value.
    bool lineEndAt(qsizetype i) const { return m_p[i] == '\r' && i + 1 < m_n && m_p[i + 1] == '\n'; }
    qsizetype lineEnd(qsizetype i) const
    {
        while (i < m_n && !lineEndAt(i))
            ++i;
        return i;
    }

    [[noreturn]] void fail(const QString &what, int line) const
    {
        throw FormatError(QStringLiteral("%1 第%2行：%3").arg(m_file).arg(line).arg(what), line);
    }

    // Bytes up to the next TAB or line end (or, for the last column, the
    // line end alone).
    qsizetype plainEnd(bool toLineEnd) const
    {
        qsizetype i = m_pos;
        while (i < m_n && !lineEndAt(i) && (toLineEnd || m_p[i] != kTab))
            ++i;
        return i;
    }

    // Counts the line's values from the TABs left on it, for the message; a lone LF on the line
    // hints at a file with LF-only line ends.
    [[noreturn]] void tooMany(int valuesSoFar, int recordLine) const
    {
        int values = valuesSoFar;
        bool bareLf = false;
        for (qsizetype i = m_pos; i < m_n && !lineEndAt(i); ++i) {
            values += m_p[i] == kTab;
            bareLf = bareLf || m_p[i] == '\n';
        }
        QString what = QStringLiteral("该行有%1个值，而表只有%2列").arg(values).arg(m_columns);
        if (bareLf)
            what += QStringLiteral("（文件的行应以回车换行 CR LF 结束，这一行中却只有换行 LF）");
        fail(what, recordLine);
    }

    // A quoted value from its opening quote at m_pos: up to the first TAB,
    // line end or end of text at which its quotes are even.
    QByteArray quoted()
    {
        const int startLine = m_line;
        const qsizetype start = m_pos;
        qsizetype quotes = 0;
        qsizetype i = m_pos;
        for (;;) {
            // At a separator with an odd quote count, the value is still open. A TAB is taken into
            // it; a CRLF is taken too, counting a line and stepping past both bytes; end of text
            // is an error.
            if (i == m_n || m_p[i] == kTab || lineEndAt(i)) {
                if (quotes % 2 == 0)
                    break;
                if (i == m_n)
                    fail(QStringLiteral("引号中的值没有结束引号"), startLine);
                if (m_p[i] != kTab) {
                    ++m_line;
                    ++i;
                }
            } else if (m_p[i] == kQuote) {
                ++quotes;
            }
            ++i;
        }
        // The value must close with a quote right before its separator, so "ab"c then TAB fails,
        // while "a""b" gives a"b.
        if (i - start < 2 || m_p[i - 1] != kQuote)
            fail(QStringLiteral("值的结束引号后面还有文字"), m_line);
        m_pos = i;
        return unescapeTextQuotes(QByteArrayView(m_p + start + 1, i - start - 2));
    }

    void readRecord(QList<QByteArray> &values)
    {
        const int recordLine = m_line;
        for (int column = 0;; ++column) {
            if (column >= m_columns)
                tooMany(column + 1, recordLine);
            const bool last = column == m_columns - 1;
            // Unless the style is QuotedLast, the last column of a row with more than one column
            // is read raw to the line end and trimmed, never as quoted; the first column is never
            // read as quoted either.
            const bool rawLast = last && column > 0 && !m_quotedLast;
            if (column > 0 && !rawLast && m_pos < m_n && m_p[m_pos] == kQuote) {
                values.append(quoted());
            } else {
                const qsizetype end = plainEnd(rawLast);
                QByteArrayView value(m_p + m_pos, end - m_pos);
                if (rawLast) {
                    // A TAB inside the raw last value means the line holds more values than there
                    // are columns.
                    if (value.contains(kTab)) {
                        m_pos += value.indexOf(kTab);
                        tooMany(column + 1, recordLine);
                    }
                    value = trimmedText(value);
                }
                values.append(value.toByteArray());
                m_pos = end;
            }
            if (m_pos < m_n && m_p[m_pos] == kTab) {
                ++m_pos;
                continue;
            }
            // Otherwise the record stopped at a CRLF, which is stepped over as two bytes, or at
            // the end of the text.
            if (m_pos < m_n) { // at a line end
                m_pos += 2;
                ++m_line;
            }
            return;
        }
    }

    const char *m_p;
    qsizetype m_n;
    int m_columns;
    const QString &m_file;
    bool m_quotedLast;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

namespace {

// The length of the UTF-8 character at `i`, or 0 when the bytes there are
// none (a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF, cut off).
int utf8Length(QByteArrayView b, qsizetype i)
{
    const uchar c = uchar(b[i]);
    int n = 0;
    // The narrower second-byte limits shut out overlong forms after E0 and F0, surrogates after
    // ED, and values past U+10FFFF after F4. For example, C3 A9 gives 2, while C0 or a lone 80
    // gives 0.
    uchar low = 0x80, high = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (b.size() - i < n)
        return 0;
    for (int k = 1; k < n; ++k) {
        const uchar d = uchar(b[i + k]);
        if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF))
            return 0;
    }
    return n;
}

} // namespace

void checkTextEncoding(QByteArrayView bytes, const QString &fileName)
{
    const QString gbkOnly = QStringLiteral("导入包中的文件应为GBK编码，程序不转换编码；请发送单位以GBK编码重新导出。");
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw FormatError(
            QStringLiteral("%1 开头是UTF-8的字节顺序标记（BOM），文件是UTF-8编码的。").arg(fileName) + gbkOnly, 1);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw FormatError(
            QStringLiteral("%1 开头是UTF-16的字节顺序标记（BOM），文件是UTF-16编码的。").arg(fileName) + gbkOnly, 1);
    qsizetype wide = -1; // the first character of three bytes or more
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (uchar(bytes[i]) < 0x80)
            continue;
        const int n = utf8Length(bytes, i);
        // As soon as any sequence is not UTF-8, the text is accepted as GBK.
        if (n == 0)
            return; // not UTF-8: taken as GBK
        if (n >= 3 && wide < 0)
            wide = i;
        i += n - 1;
    }
    // Valid UTF-8 with only two-byte characters is accepted. Such pairs, with a lead byte from C2
    // to DF and a trail byte from 80 to BF, are also valid GBK pairs, so only a character of three
    // or more bytes proves UTF-8.
    if (wide < 0)
        return;
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < wide; ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
            ++line;
            start = i + 2;
        }
    }
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    const QString shown = base::excerpt(QString::fromUtf8(bytes.sliced(start, end - start)));
    throw FormatError(
        QStringLiteral("%1 第%2行：文件是UTF-8编码的（“%3”）。").arg(fileName).arg(line).arg(shown) + gbkOnly, line);
}

QList<TextRow> readExchangeText(QByteArrayView bytes, int columns, const QString &fileName, LineStyle style)
{
    checkTextEncoding(bytes, fileName);
    return TextReader(bytes, columns, fileName, style).rows();
}

} // namespace exchange
