#pragma once

#include <QByteArray>
#include <QString>

// Texts stored as bytes (record-file fields, language files, log files) are UTF-8 on Linux. Bytes that are
// not valid UTF-8 come from files made on Windows and are read as Windows-1252.
namespace TextCodec {
QString decode(const QByteArray& bytes);
QByteArray encode(const QString& text);
// One byte as its Windows-1252 character, and back (-1 for a character outside that code page).
QChar windows1252Char(unsigned char byte);
int windows1252Byte(QChar character);
// The UTF-8 bytes of text cut to at most maxBytes, never inside a character.
QByteArray encodeCut(const QString& text, qsizetype maxBytes);
} // namespace TextCodec
