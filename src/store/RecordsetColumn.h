#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Type codes of record-file columns; the codes are the only type information a file keeps.
namespace RsType {
inline constexpr qint32 SmallInt = 3; // 16-bit signed
inline constexpr qint32 Single = 6;   // 32-bit float
inline constexpr qint32 Date = 7;     // double: days since 30 December 1899
inline constexpr qint32 Boolean = 11; // 16-bit: -1 true, 0 false
inline constexpr qint32 UnsignedTinyInt = 16;
inline constexpr qint32 Integer = 20;  // 32-bit signed
inline constexpr qint32 VarChar = 200; // text, DefinedSize bytes, blank-padded
inline constexpr qint32 Double = 512;
bool isKnown(qint32 type);
// The type's zero value as it is held in memory: qint16, float, QDateTime (30 December 1899), bool, qint32
// (for bytes too: a byte in a QVariant reads as a character), QString or double. Null for an unknown code.
QVariant zeroValue(qint32 type);
} // namespace RsType

// One column with all its values. A field with no value is a null QVariant; dates are QDateTime.
class RecordsetColumn {
public:
    QString name;
    qint32 dataType = 0;
    qint32 definedSize = 0;
    QVariant defaultValue;
    QList<QVariant> data;

    // The value of a row (0-based); the type's zero value when the row does not exist.
    QVariant value(qsizetype row) const;
};
