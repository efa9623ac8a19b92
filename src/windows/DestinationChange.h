#pragma once

#include <QList>
#include <QString>

class cRecordset;

// When one item's destination changes, the other items of the job that still point to the old destination
// can follow it.
namespace DestinationChange {
// The items (IdBackup > 0) other than itemId whose BackupTo equals oldDestination without regard to case.
QList<qint32> otherItemsWithDestination(const cRecordset& table, const QString& oldDestination, qint32 itemId);
// Sets BackupTo of these items to newDestination.
void retarget(cRecordset& table, const QList<qint32>& itemIds, const QString& newDestination);
} // namespace DestinationChange
