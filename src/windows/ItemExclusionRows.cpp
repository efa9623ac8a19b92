/*
 * Maintains one item's exclusion rows in the job table, found by the row id that
 * JobItems::itemExclusionRowId derives from the item and by the key in BackupFrom.
 * addItemExclusion appends a row after scanning for an exact duplicate; both removals share one
 * delete loop that matches keys by equality or by prefix. nodeTicked combines them: it checks the
 * length of every key first, then clears the node's and its ancestors' rows, adds rows for the
 * unticked siblings and clears the rows below the node.
 */
#include "windows/ItemExclusionRows.h"

#include "store/JobItems.h"
#include "store/Recordset.h"

#include <functional>

namespace col = JobColumn;

namespace {
// Deletes the item's rows whose key satisfies matches; only the first such row when firstOnly.
void deleteRows(Recordset& table, qint32 itemId, const std::function<bool(const QString&)>& matches, bool firstOnly)
{
    // moveNext runs only when a row was kept; after a deletion the loop goes on testing from
    // wherever deleteRow leaves the cursor.
    const qint32 rowId = JobItems::itemExclusionRowId(itemId);
    auto cursor = table.clone();
    while (!cursor->eof()) {
        if (cursor->field(col::IdBackup).toInt() == rowId && matches(cursor->field(col::BackupFrom).toString())) {
            cursor->deleteRow();
            if (firstOnly)
                return;
        } else {
            cursor->moveNext();
        }
    }
}
} // namespace

namespace ItemExclusionRows {

bool keyFits(const QString& key)
{
    return JobItems::fitsField(key, JobItems::PathFieldWidth);
}

bool addItemExclusion(Recordset& table, const QString& key, qint32 itemId)
{
    // A key longer than the field is refused before any row is looked at, so no shortened key is
    // ever stored.
    if (!keyFits(key))
        return false;
    const qint32 rowId = JobItems::itemExclusionRowId(itemId);
    auto cursor = table.clone();
    // The duplicate test is case-sensitive; when no row matches, the loop ends with the cursor at
    // eof and addNew appends the row there.
    for (; !cursor->eof(); cursor->moveNext()) {
        if (cursor->field(col::IdBackup).toInt() == rowId && cursor->field(col::BackupFrom).toString() == key)
            return true;
    }
    cursor->addNew();
    cursor->setField(col::IdBackup, rowId);
    cursor->setField(col::BackupFrom, key);
    return true;
}

void removeItemExclusion(Recordset& table, const QString& key, qint32 itemId)
{
    deleteRows(
        table, itemId, [&key](const QString& rowKey) { return rowKey == key; }, true);
}

void removeItemExclusionBelow(Recordset& table, const QString& key, qint32 itemId)
{
    // The slash keeps siblings with a longer name: for "*a/b" the prefix "*a/b/" removes "*a/b/c"
    // but neither "*a/bc" nor "*a/b" itself.
    const QString prefix = key + u'/';
    deleteRows(
        table, itemId, [&prefix](const QString& rowKey) { return rowKey.startsWith(prefix); }, false);
}

QStringList ancestorKeys(const QString& key)
{
    QStringList keys;
    // Walks the slashes from the right and stops before one at position 0; a key without a slash
    // gives an empty list. For "*a/b/c" the slashes at 4 and 2 give "*a/b", then "*a", and the
    // next search finds none.
    for (qsizetype slash = key.lastIndexOf(u'/'); slash > 0; slash = key.lastIndexOf(u'/', slash - 1))
        keys.append(key.left(slash));
    return keys;
}

QString nodeTicked(Recordset& table, const QString& key, const QStringList& uncheckedBeside, qint32 itemId)
{
    // Every sibling key is measured before anything is written, so a key that is too long leaves
    // the table exactly as it was.
    for (const QString& other : uncheckedBeside) {
        if (!keyFits(other))
            return other;
    }
    removeItemExclusion(table, key, itemId);
    for (const QString& ancestor : ancestorKeys(key))
        removeItemExclusion(table, ancestor, itemId);
    for (const QString& other : uncheckedBeside)
        addItemExclusion(table, other, itemId);
    // The rows of nodes below the ticked one are cleared last, so the whole subtree comes back in
    // with it.
    removeItemExclusionBelow(table, key, itemId);
    return {};
}

} // namespace ItemExclusionRows
