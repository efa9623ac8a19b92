#include "windows/DestinationChange.h"

#include "store/JobItems.h"
#include "store/cRecordset.h"

namespace col = JobColumn;

namespace DestinationChange {

QList<qint32> otherItemsWithDestination(const cRecordset& table, const QString& oldDestination, qint32 itemId)
{
    QList<qint32> ids;
    for (auto cursor = table.Clone(); !cursor->Eof(); cursor->MoveNext()) {
        const qint32 id = cursor->Fields(col::IdBackup).toInt();
        if (id > 0 && id != itemId &&
            cursor->Fields(col::BackupTo).toString().compare(oldDestination, Qt::CaseInsensitive) == 0)
            ids.append(id);
    }
    return ids;
}

void retarget(cRecordset& table, const QList<qint32>& itemIds, const QString& newDestination)
{
    for (auto cursor = table.Clone(); !cursor->Eof(); cursor->MoveNext()) {
        if (itemIds.contains(cursor->Fields(col::IdBackup).toInt()))
            cursor->setFields(col::BackupTo, newDestination);
    }
}

} // namespace DestinationChange
