/*
 * Finds and rewrites the job items that share one destination. otherItemsWithDestination collects
 * item ids by a case-insensitive match on BackupTo, and retarget writes the new text into the rows
 * with those ids. Both walk their own cursor from table.clone() to its end.
 */
#include "windows/DestinationChange.h"

#include "store/JobItems.h"
#include "store/Recordset.h"

namespace col = JobColumn;

namespace DestinationChange {

QList<qint32> otherItemsWithDestination(const Recordset& table, const QString& oldDestination, qint32 itemId)
{
    QList<qint32> ids;
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext()) {
        const qint32 id = cursor->field(col::IdBackup).toInt();
        // Rows with ids of zero or below, such as the exclusion rows at -(100 + item), never
        // count.
        if (id > 0 && id != itemId &&
            cursor->field(col::BackupTo).toString().compare(oldDestination, Qt::CaseInsensitive) == 0)
            ids.append(id);
    }
    return ids;
}

void retarget(Recordset& table, const QList<qint32>& itemIds, const QString& newDestination)
{
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext()) {
        if (itemIds.contains(cursor->field(col::IdBackup).toInt()))
            cursor->setField(col::BackupTo, newDestination);
    }
}

} // namespace DestinationChange
