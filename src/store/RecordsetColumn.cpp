/*
 * Recognises the record file's type codes and gives each one its zero value in memory. A row
 * outside a column's values reads as that zero value.
 */
#include "store/RecordsetColumn.h"

#include "util/DateFormats.h"

namespace RsType {

bool isKnown(qint32 type)
{
    switch (type) {
    case SmallInt:
    case Single:
    case Date:
    case Boolean:
    case UnsignedTinyInt:
    case Integer:
    case VarChar:
    case Double:
        return true;
    default:
        return false;
    }
}

QVariant zeroValue(qint32 type)
{
    switch (type) {
    case SmallInt:
        return QVariant::fromValue<qint16>(0);
    case Single:
        return QVariant::fromValue(0.0f);
    case Date:
        // Serial day 0, the epoch of the Date type.
        return SerialDate::toDateTime(0.0);
    case Boolean:
        return false;
    case UnsignedTinyInt:
    case Integer:
        return QVariant::fromValue<qint32>(0);
    case VarChar:
        return QString();
    case Double:
        return 0.0;
    default:
        return {};
    }
}

} // namespace RsType

QVariant RecordsetColumn::value(qsizetype row) const
{
    // A negative or too large row gives the zero value, which is null for an unknown type code.
    return row >= 0 && row < data.size() ? data[row] : RsType::zeroValue(dataType);
}
