#pragma once

#include "util/QvError.h"

#include <QByteArray>
#include <QStringView>
#include <QVariant>

class Translator;

// The byte layout of a record file and the encoding of its values (all integers and floats little-endian).
namespace RecordFileCodec {
inline constexpr qsizetype IdentifierSize = 3;
inline constexpr qsizetype VersionOffset = 3;
inline constexpr qsizetype ReservedSize = 200;
inline constexpr qsizetype ColumnCountOffset = 207;
inline constexpr qsizetype DirectoryOffset = 211;
inline constexpr qsizetype DirectoryEntrySize = 44; // name, DefinedSize, DataType
inline constexpr qsizetype ColumnNameSize = 36;

// Record files are small (a job of thousands of items stays below 1 MiB); a larger file is taken for a wrong
// one, which also bounds the memory a damaged file can make the reader use (each value is held separately).
inline constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// 8027 "Datei nicht kompatibel": not a record file of the expected kind, or a damaged one.
QvError notCompatible(Translator& tr);
// 8000 "Unerwarteter Feldtyp": a column type code outside the type table.
QvError unexpectedFieldType(Translator& tr);

// 8000 "Die Datei ist beschädigt; Eintrag <row> konnte nicht gelesen werden.": the file ends inside a row (row
// counted from 1 in the order of the file).
QvError damagedRow(Translator& tr, qsizetype row);

// The identifier as it stands in a file: exactly 3 bytes, blank-padded or cut.
QByteArray identifierBytes(const QByteArray& identifier);
// Text as a blank-padded field of exactly width bytes (UTF-8, cut only between characters).
QByteArray textField(const QString& text, qsizetype width);
// A text field read back: UTF-8, or Windows-1252 when the bytes are not valid UTF-8; trailing blanks removed.
QString readText(const char* data, qsizetype width);

// The number of bytes a value of the type takes in a file; -1 for an unknown type code.
qint64 fieldWidth(qint32 type, qint32 definedSize);
// Reads one value of a known type from width bytes at data.
QVariant readValue(qint32 type, const char* data, qint64 width);
// Appends one value of a known type, converted to the type, in width bytes.
void appendValue(QByteArray& out, qint32 type, qint64 width, const QVariant& value);

// A value read as a number: booleans -1/0, numbers themselves, no value 0, anything else the leading numeric
// part of its text form.
double numberOf(const QVariant& value);
// The leading numeric part of a text ("12abc" 12, " -1.5e2x" -150, "abc" and "" 0); the decimal point is ".".
double leadingNumber(QStringView text);

void appendInt16(QByteArray& out, qint16 value);
void appendInt32(QByteArray& out, qint32 value);
void appendFloat(QByteArray& out, float value);
qint32 readInt32(const char* data);
float readFloat(const char* data);
} // namespace RecordFileCodec
