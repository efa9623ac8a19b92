/*
 * Returns the first column whose name matches without regard to case, else nullptr.
 */
#include "store/cRecordsetColumns.h"

cRecordsetColumn* cRecordsetColumns::find(const QString& name) const
{
    for (const auto& column : columns) {
        if (column->Name.compare(name, Qt::CaseInsensitive) == 0)
            return column.get();
    }
    return nullptr;
}
