#include "windows/ItemExclusionRows.h"

#include "store/JobItems.h"
#include "store/cRecordset.h"

#include <functional>

namespace col = JobColumn;

namespace {
// Deletes the item's rows whose key satisfies matches; only the first such row when firstOnly.
void deleteRows(cRecordset& table, qint32 itemId, const std::function<bool(const QString&)>& matches, bool firstOnly)
{
    const qint32 rowId = JobItems::itemExclusionRowId(itemId);
    auto cursor = table.Clone();
    while (!cursor->Eof()) {
        if (cursor->Fields(col::IdBackup).toInt() == rowId && matches(cursor->Fields(col::BackupFrom).toString())) {
            cursor->Delete();
            if (firstOnly)
                return;
        } else {
            cursor->MoveNext();
        }
    }
}
} // namespace

namespace ItemExclusionRows {

bool keyFits(const QString& key)
{
    return JobItems::fitsField(key, JobItems::PathFieldWidth);
}

bool subAddAsExcludedCurrent(cRecordset& table, const QString& key, qint32 p_lIdBackup)
{
    if (!keyFits(key))
        return false;
    const qint32 rowId = JobItems::itemExclusionRowId(p_lIdBackup);
    auto cursor = table.Clone();
    for (; !cursor->Eof(); cursor->MoveNext()) {
        if (cursor->Fields(col::IdBackup).toInt() == rowId && cursor->Fields(col::BackupFrom).toString() == key)
            return true;
    }
    cursor->AddNew();
    cursor->setFields(col::IdBackup, rowId);
    cursor->setFields(col::BackupFrom, key);
    return true;
}

void subRemoveFromExcludedCurrent(cRecordset& table, const QString& key, qint32 p_lIdBackup)
{
    deleteRows(
        table, p_lIdBackup, [&key](const QString& rowKey) { return rowKey == key; }, true);
}

void subRemoveFromExcludedCurrent_SubFiles(cRecordset& table, const QString& key, qint32 p_lIdBackup)
{
    const QString prefix = key + u'/';
    deleteRows(
        table, p_lIdBackup, [&prefix](const QString& rowKey) { return rowKey.startsWith(prefix); }, false);
}

QStringList ancestorKeys(const QString& key)
{
    QStringList keys;
    for (qsizetype slash = key.lastIndexOf(u'/'); slash > 0; slash = key.lastIndexOf(u'/', slash - 1))
        keys.append(key.left(slash));
    return keys;
}

QString nodeTicked(cRecordset& table, const QString& key, const QStringList& uncheckedBeside, qint32 p_lIdBackup)
{
    for (const QString& other : uncheckedBeside) {
        if (!keyFits(other))
            return other;
    }
    subRemoveFromExcludedCurrent(table, key, p_lIdBackup);
    for (const QString& ancestor : ancestorKeys(key))
        subRemoveFromExcludedCurrent(table, ancestor, p_lIdBackup);
    for (const QString& other : uncheckedBeside)
        subAddAsExcludedCurrent(table, other, p_lIdBackup);
    subRemoveFromExcludedCurrent_SubFiles(table, key, p_lIdBackup);
    return {};
}

} // namespace ItemExclusionRows
