/*
 * Implements the CodeTables storage and lookups, along with the helpers that turn stored values
 * into bookmark texts. These cover dictionary codes to names, semicolon-separated code lists,
 * dates split at GBK byte positions, and fixed code texts.
 */
#include "output/word/wordvalues.h"

#include "base/text.h"
#include "data/codetexts.h"
#include "db/gbk.h"
#include "output/pages/wrap.h"

#include <QHash>

namespace word {

void CodeTables::addDict(const QString &key, const QString &code, const QString &name)
{
    // Joining key and code with the 0x1f separator keeps key "ab" with code "c" apart from key "a"
    // with code "bc". The first name inserted for a pair is the one kept.
    const QString k = key + QChar(0x1f) + code;
    if (!m_dict.contains(k))
        m_dict.insert(k, name);
}

void CodeTables::addSubject(const QString &code, const QString &name)
{
    // Adding a single row is enough to make the table count as present.
    markSubjectsPresent();
    m_subjects->insert(code, name);
}

void CodeTables::addLibraryClass(const QString &code, const QString &name)
{
    markLibraryPresent();
    m_library->insert(code, name);
}

QString CodeTables::dict(const QString &key, const QString &code) const
{
    return m_dict.value(key + QChar(0x1f) + code);
}

std::optional<QString> CodeTables::subject(const QString &code) const
{
    if (!m_subjects)
        return std::nullopt;
    return m_subjects->value(code);
}

std::optional<QString> CodeTables::libraryClass(const QString &code) const
{
    if (!m_library)
        return std::nullopt;
    return m_library->value(code);
}

QString getDictName(const CodeTables &t, const QString &key, const QString &code) { return t.dict(key, code); }

// Names at most two codes, each trimmed. "01;02;03" gives name(01);name(02), and "01" gives
// name(01) with no semicolon. "01;02" gives only name(01) followed by ";", because the second code
// is named only when a semicolon follows it.
QString getDictNames2(const CodeTables &t, const QString &key, const QString &value)
{
    if (value.isEmpty())
        return QString();
    const qsizetype first = value.indexOf(u';');
    if (first < 0)
        return getDictName(t, key, value);
    const QString code1 = value.left(first).trimmed();
    const QString rest = value.mid(first + 1);
    const qsizetype second = rest.indexOf(u';');
    const QString code2 = second < 0 ? QString() : rest.left(second).trimmed();
    return getDictName(t, key, code1) + u';' + (code2.isEmpty() ? QString() : getDictName(t, key, code2));
}

// Each code is named only when it ends with its semicolon. "01;02;" gives name(01);name(02); while
// "01;02" gives just name(01); and drops the second code.
QString getDictNameList(const CodeTables &t, const QString &key, const QString &value)
{
    if (value.isEmpty())
        return QString();
    QString result;
    QString rest = value;
    do {
        const qsizetype semi = rest.indexOf(u';');
        const QString code = semi < 0 ? QString() : rest.left(semi);
        rest = semi < 0 ? QString() : rest.mid(semi + 1);
        result += getDictName(t, key, code) + u';';
    } while (rest.contains(u';'));
    return result;
}

namespace {

// A year and month as the Word forms write them: "2004年01月", "2004年"
// without a month; a text that is no date stays as it is.
QString yearMonth(const QString &year, const QString &month)
{
    // "2004" with "01" gives "2004年01月". A year that is not all digits is returned joined to the
    // month, unchanged.
    if (!base::isAsciiDigits(year))
        return year + month;
    return year + QStringLiteral("年") + (month.isEmpty() ? QString() : month + QStringLiteral("月"));
}

// Bytes [from, from + count) of the GBK form of a text (1-based like the
// stored layouts are described), never splitting a double-byte character.
QString bytesMid(const QString &text, int from, int count)
{
    const QByteArray bytes = db::gbk::encodeLossy(text);
    int start = from - 1;
    if (start >= bytes.size())
        return QString();
    // Step over a trail byte so the cut begins on a character.
    int pos = 0;
    // If `from` falls on the trail byte of a double-byte character, the cut starts at the next
    // character. The count is reduced by that overshoot, so the piece still ends at byte from +
    // count − 1.
    while (pos < start)
        pos += db::gbk::isLeadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size() ? 2 : 1;
    const QByteArray piece = db::gbk::cutBytes(bytes.mid(pos), count - (pos - start));
    return db::gbk::decode(piece);
}

} // namespace

std::pair<QString, QString> splitDateRange(const QString &period)
{
    // Split as the printed cover splits it.
    const ResearchPeriod p = splitResearchPeriod(period);
    return {yearMonth(p.startYear, p.startMonth), yearMonth(p.endYear, p.endMonth)};
}

// "a;b;c;d" gives "a", "b", "c", and the text after the third semicolon is dropped. "a;b" gives
// "a", "b", "".
std::array<QString, 3> splitSemicolon3(const QString &value)
{
    std::array<QString, 3> parts;
    QString rest = value;
    for (int i = 0; i < 3; ++i) {
        const qsizetype semi = rest.indexOf(u';');
        if (semi < 0) {
            parts[i] = rest;
            break;
        }
        parts[i] = rest.left(semi);
        rest = rest.mid(semi + 1);
    }
    return parts;
}

std::array<QString, 3> splitDate(const QString &date)
{
    if (date.isEmpty())
        return {};
    // The parts are taken at byte positions, so "2004-01-15" gives "2004", "01" and "15".
    return {bytesMid(date, 1, 4), bytesMid(date, 6, 2), bytesMid(date, 9, 2)};
}

// A carriage return is appended only when the text's GBK length is shorter than `bytes`.
QString padded(const QString &text, int bytes) { return db::gbk::byteLength(text) < bytes ? text + u'\r' : text; }

QString sexText(const QString &code) { return codetexts::text(codetexts::sex(), code); }
QString titleText(const QString &code) { return codetexts::text(codetexts::title(), code); }
QString educationText(const QString &code) { return codetexts::text(codetexts::education(), code); }
QString abroadText(const QString &code) { return codetexts::text(codetexts::abroad(), code); }

} // namespace word
