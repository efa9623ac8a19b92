#pragma once

#include <QString>
#include <QStringList>

class Recordset;

// The exclusion rows of one item of the job: rows with IdBackup -(100 + item) whose BackupFrom holds a key,
// "*" + the path relative to the item's source ("*Fotos/2019"). The item editor's folder tree writes them at
// once when a node is ticked or unticked. None of these functions moves the table's cursor.
namespace ItemExclusionRows {
// Whether a key fits the row's field whole; a cut key would exclude another folder, or none.
bool keyFits(const QString& key);
// Adds a row for the key unless the item has one already. A key that does not fit its field is not stored
// (answers false).
bool addItemExclusion(Recordset& table, const QString& key, qint32 itemId);
// Removes the item's first row for the key.
void removeItemExclusion(Recordset& table, const QString& key, qint32 itemId);
// Removes the item's rows for everything below the key (keys beginning with key + "/").
void removeItemExclusionBelow(Recordset& table, const QString& key, qint32 itemId);

// The keys of the folders that hold a node, nearest first ("*a/b/c" -> "*a/b", "*a").
QStringList ancestorKeys(const QString& key);

// A node was ticked: it comes back in together with its ancestors, and what lies below it too. The unticked
// nodes beside it and beside each of its ancestors (uncheckedBeside) get rows of their own, so that bringing
// the ancestors back does not bring them back as well.
// When one of those keys does not fit its field nothing is changed and that key is answered; empty when done.
QString nodeTicked(Recordset& table, const QString& key, const QStringList& uncheckedBeside, qint32 itemId);
} // namespace ItemExclusionRows
