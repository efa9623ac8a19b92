/*
 * Finds a column by name ignoring case; the first match wins, null when none.
 */
#include "store/RecordsetColumns.h"

RecordsetColumn* RecordsetColumns::find(const QString& name) const
{
    for (const auto& column : columns) {
        if (column->name.compare(name, Qt::CaseInsensitive) == 0)
            return column.get();
    }
    return nullptr;
}
