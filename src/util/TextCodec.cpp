/*
 * Decodes stored bytes as UTF-8 and falls back to Windows-1252 for the whole text when any
 * sequence is invalid; encoding is always UTF-8, optionally cut at a character boundary.
 * Windows-1252 and Latin-1 differ only in 0x80..0x9F, so a 32-entry table serves both conversion
 * directions.
 */
#include "util/TextCodec.h"

#include <QStringDecoder>

namespace {
// Windows-1252 0x80..0x9F; the five undefined positions map to the same C1 code points as Latin-1.
constexpr char16_t cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = TextCodec::windows1252Char(static_cast<unsigned char>(bytes[i]));
    return text;
}
} // namespace

namespace TextCodec {

QChar windows1252Char(unsigned char byte)
{
    // Bytes below 0x80 and from 0xA0 keep their value as code point; only 0x80..0x9F go through
    // the table.
    return QChar(byte >= 0x80 && byte < 0xA0 ? cp1252High[byte - 0x80] : char16_t(byte));
}

int windows1252Byte(QChar character)
{
    const char16_t code = character.unicode();
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == code)
            return 0x80 + i;
    // The table is checked first, so a C1 code point the table does not list returns -1.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return code;
    return -1;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Stateless decoding also counts an incomplete trailing sequence as an error, so a text cut
    // inside a character falls back too.
    return utf8.hasError() ? decodeWindows1252(bytes) : text;
}

QByteArray encode(const QString& text)
{
    return text.toUtf8();
}

QByteArray encodeCut(const QString& text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = qMax<qsizetype>(maxBytes, 0);
    // Steps back over continuation bytes so the cut falls before a lead byte: "aé" is 61 C3 A9,
    // maxBytes 2 points at A9, the cut moves to 1 and gives "a". A negative maxBytes gives an
    // empty result.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) // continuation byte
        --cut;
    bytes.truncate(cut);
    return bytes;
}

} // namespace TextCodec
