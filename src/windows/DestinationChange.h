#pragma once

#include <QList>
#include <QString>

class Recordset;

// When one item's destination changes, the other items of the job that still point to the old destination
// can follow it.
namespace DestinationChange {
// The items (IdBackup > 0) other than itemId whose BackupTo equals oldDestination without regard to case.
QList<qint32> otherItemsWithDestination(const Recordset& table, const QString& oldDestination, qint32 itemId);
// Sets BackupTo of these items to newDestination.
void retarget(Recordset& table, const QList<qint32>& itemIds, const QString& newDestination);
} // namespace DestinationChange
