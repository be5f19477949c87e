/*
 * Converts between GBK bytes and QString through two lookup tables, which the first caller builds
 * by running every double-byte code through the C library's iconv. Decoding indexes the
 * code-to-unit table by lead and trail byte; encoding, the checks, byteLength and the cut
 * functions index the unit-to-code table by UTF-16 unit. ASCII always passes through unchanged as
 * one byte. All functions share the one set of tables, held in a function-local static.
 */
#include "gbk.h"

#include "base/text.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <vector>

namespace db::gbk {
namespace {

// Tables built once from the C library's converter: every double-byte code to
// its UTF-16 unit and back.  GBK has no characters outside the BMP.
struct Tables {
    // 126 lead bytes (0x81 to 0xFE) by 192 trail slots (0x40 to 0xFF): lead 0x82 with trail 0x41
    // lands at 1*192 + 1 = 193; slots with no character hold 0.
    std::vector<char16_t> toUnicode;  // index (lead-0x81)*192 + (trail-0x40)
    std::vector<quint16> fromUnicode; // index: UTF-16 unit; 0 = none
    Tables() : toUnicode(size_t(126) * 192, 0), fromUnicode(65536, 0)
    {
        // If iconv cannot convert GBK, both tables stay all zero, so every double-byte code
        // decodes to U+FFFD and every non-ASCII character fails to encode.
        iconv_t cd = iconv_open("UTF-16LE", "GBK");
        // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open fails with (iconv_t)-1
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char in[2] = {char(lead), char(trail)};
                char outBuf[8];
                char *ip = in;
                char *op = outBuf;
                size_t il = 2, ol = sizeof outBuf;
                // The converter's state is reset before each code so that one failed conversion
                // cannot affect the next.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // A code counts only when it converts to exactly one UTF-16 unit, that is two
                // bytes of output.
                if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || ol != sizeof outBuf - 2)
                    continue;
                char16_t u = char16_t(uchar(outBuf[0]) | (uchar(outBuf[1]) << 8));
                toUnicode[(lead - 0x81) * 192 + (trail - 0x40)] = u;
                // When several codes give the same unit the first one met keeps it; units below
                // 0x80 are never mapped, since ASCII is written as itself.
                if (u >= 0x80 && fromUnicode[u] == 0)
                    fromUnicode[u] = quint16((lead << 8) | trail);
            }
        }
        iconv_close(cd);
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

bool isStrictText(QByteArrayView bytes)
{
    const auto &t = tables().toUnicode;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x80)
            continue;
        // A lead byte at the end, a trail outside 0x40 to 0xFE, or a pair with no character (trail
        // 0x7F's slot is never filled) makes the text fail.
        if (!isLeadByte(c) || i + 1 >= bytes.size())
            return false;
        const uchar d = uchar(bytes[++i]);
        if (d < 0x40 || d > 0xFE || !t[(c - 0x81) * 192 + (d - 0x40)])
            return false;
    }
    return true;
}

QString decode(const char *data, qsizetype size)
{
    QString out;
    // Each byte gives at most one character, so the string is sized to the byte count and cut to
    // what was written: one double-byte code gives one character.
    out.resize(size);
    QChar *o = out.data();
    qsizetype n = 0;
    const auto &t = tables().toUnicode;
    for (qsizetype i = 0; i < size; ++i) {
        uchar c = uchar(data[i]);
        if (c < 0x80) {
            o[n++] = QChar(c);
        } else if (isLeadByte(c) && i + 1 < size && uchar(data[i + 1]) >= 0x40 && uchar(data[i + 1]) <= 0xFE) {
            char16_t u = t[(c - 0x81) * 192 + (uchar(data[i + 1]) - 0x40)];
            // A well-formed pair with no character uses both bytes and gives one U+FFFD.
            o[n++] = u ? QChar(u) : QChar(QChar::ReplacementCharacter);
            ++i;
        } else {
            // A lead byte with a bad trail uses only itself, so the trail byte is read again on
            // the next pass.
            o[n++] = QChar(QChar::ReplacementCharacter);
        }
    }
    out.truncate(n);
    return out;
}

bool encode(QStringView text, QByteArray &out)
{
    out.clear();
    out.reserve(text.size() * 2);
    bool ok = true;
    const auto &t = tables().fromUnicode;
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (quint16 g = t[u]) {
            out.append(char(g >> 8));
            out.append(char(g & 0xFF));
        } else {
            out.append('?');
            // Encoding goes on, so `out` holds every character, with '?' for each one GBK lacks.
            ok = false;
        }
    }
    return ok;
}

QByteArray encodeLossy(QStringView text)
{
    QByteArray out;
    encode(text, out);
    return out;
}

bool canEncode(QStringView text)
{
    const auto &t = tables().fromUnicode;
    for (QChar ch : text)
        if (ch.unicode() >= 0x80 && !t[ch.unicode()])
            return false;
    return true;
}

qsizetype byteLength(QStringView text)
{
    const auto &t = tables().fromUnicode;
    qsizetype n = 0;
    for (QChar ch : text)
        n += (ch.unicode() >= 0x80 && t[ch.unicode()]) ? 2 : 1;
    return n;
}

QByteArray cutBytes(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // A lead byte in the last position has no partner and counts as one byte; with "a"
        // followed by a two-byte character and maxBytes 2, the pair would end at byte 3, so only
        // "a" is kept.
        qsizetype step = (isLeadByte(uchar(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return bytes.left(i);
}

QString cutText(const QString &text, qsizetype maxBytes)
{
    const auto &t = tables().fromUnicode;
    qsizetype n = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        qsizetype w = (u >= 0x80 && t[u]) ? 2 : 1;
        // The same counting as byteLength: with maxBytes 3, "ab" and then a two-byte character
        // stops at "ab", since 2 + 2 > 3.
        if (n + w > maxBytes)
            break;
        n += w;
    }
    return text.left(i);
}

QString excerpt(QByteArrayView bytes)
{
    // Two bytes at most per character: this head holds every character
    // the excerpt can show.
    constexpr qsizetype head = 2 * base::kExcerptLength + 2;
    // Short input is decoded whole and shortened by base::excerpt.
    if (bytes.size() <= head)
        return base::excerpt(decode(bytes.data(), bytes.size()));
    // Only the head is decoded: cutting it to head - 2 bytes drops a double-byte character split
    // at its end, and the total byte count is added after the shown text.
    const QByteArray cut = cutBytes(bytes.first(head).toByteArray(), head - 2);
    return decode(cut).left(base::kExcerptLength) + QStringLiteral("…（共%1个字节）").arg(bytes.size());
}

} // namespace db::gbk
