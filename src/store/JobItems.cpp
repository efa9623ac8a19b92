/*
 * Maps job items between Recordset rows and JobItem values, and adds, removes and lists rows. The
 * table-wide functions walk a clone of the table rather than the table itself. readItems skips
 * rows whose IdBackup is zero or less. exclusionRows collects the BackupFrom text of rows carrying
 * a given id, such as the one itemExclusionRowId derives for an item. A new item id is the highest
 * id present plus one.
 */
#include "store/JobItems.h"

#include "store/Recordset.h"
#include "util/TextCodec.h"

#include <algorithm>

namespace col = JobColumn;

// Reads the row the table currently stands on. The generic columns carry named meanings here: for
// example, bOption1 is keepVersions and iOption1 is the special source kind.
JobItem JobItem::fromCurrentRow(const Recordset& table)
{
    JobItem item;
    item.idBackup = table.field(col::IdBackup).toInt();
    item.backupFrom = table.field(col::BackupFrom).toString();
    item.backupTo = table.field(col::BackupTo).toString();
    item.includeSubFolders = table.field(col::IncludeSubFolders).toBool();
    item.checked = table.field(col::Checked).toBool();
    item.keepVersions = table.field(col::bOption1).toBool();
    item.option2 = table.field(col::bOption2).toBool();
    item.specialSourceInfo = table.field(col::sOption1).toString();
    item.textOption2 = table.field(col::sOption2).toString();
    item.specialSourceKind = SpecialSource(table.field(col::iOption1).toInt());
    item.discWriteSpeed = table.field(col::iOption2).toInt();
    item.preservePath = table.field(col::bPreservePath).toBool();
    item.encrypted = table.field(col::bEncrypted).toBool();
    item.zipFormat = ZipFormat(table.field(col::iZipFormat).toInt());
    return item;
}

void JobItem::toCurrentRow(Recordset& table) const
{
    table.setField(col::IdBackup, idBackup);
    table.setField(col::BackupFrom, backupFrom);
    table.setField(col::BackupTo, backupTo);
    table.setField(col::IncludeSubFolders, includeSubFolders);
    table.setField(col::Checked, checked);
    table.setField(col::bOption1, keepVersions);
    table.setField(col::bOption2, option2);
    table.setField(col::sOption1, specialSourceInfo);
    table.setField(col::sOption2, textOption2);
    table.setField(col::iOption1, qint32(specialSourceKind));
    table.setField(col::iOption2, discWriteSpeed);
    table.setField(col::bPreservePath, preservePath);
    table.setField(col::bEncrypted, encrypted);
    table.setField(col::iZipFormat, qint32(zipFormat));
}

namespace JobItems {

// The columns are appended in this order. Path and text columns get PathFieldWidth, while ids and
// options are plain integers, booleans or a tiny integer.
void appendJobColumns(Recordset& table)
{
    table.appendColumn(col::IdBackup, RsType::Integer, 0);
    table.appendColumn(col::BackupFrom, RsType::VarChar, PathFieldWidth);
    table.appendColumn(col::BackupTo, RsType::VarChar, PathFieldWidth);
    table.appendColumn(col::IncludeSubFolders, RsType::Boolean, 0);
    table.appendColumn(col::Checked, RsType::Boolean, 0);
    table.appendColumn(col::bOption1, RsType::Boolean, 0);
    table.appendColumn(col::bOption2, RsType::Boolean, 0);
    table.appendColumn(col::sOption1, RsType::VarChar, PathFieldWidth);
    table.appendColumn(col::sOption2, RsType::VarChar, PathFieldWidth);
    table.appendColumn(col::iOption1, RsType::Integer, 0);
    table.appendColumn(col::iOption2, RsType::Integer, 0);
    table.appendColumn(col::bPreservePath, RsType::Boolean, 0, true);
    table.appendColumn(col::bEncrypted, RsType::Boolean, 0);
    table.appendColumn(col::iZipFormat, RsType::UnsignedTinyInt, 0);
}

QList<JobItem> readItems(const Recordset& table)
{
    QList<JobItem> items;
    // Rows whose id is zero or less are not returned as items.
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext()) {
        if (cursor->field(col::IdBackup).toInt() > 0)
            items << JobItem::fromCurrentRow(*cursor);
    }
    return items;
}

qint32 newItemId(const Recordset& table)
{
    qint32 highest = 0;
    // The id is taken over every row, so ids 1, 2 and 5 give 6, and an empty table gives 1.
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext())
        highest = std::max(highest, cursor->field(col::IdBackup).toInt());
    return highest + 1;
}

qint32 addItem(Recordset& table, JobItem item)
{
    // Any id already in the passed item is replaced by a fresh one, and that id is what the
    // function returns.
    item.idBackup = newItemId(table);
    auto cursor = table.clone();
    cursor->addNew();
    item.toCurrentRow(*cursor);
    return item.idBackup;
}

namespace {
// Deletes every row whose IdBackup is one of ids.
void deleteRows(Recordset& table, std::initializer_list<qint32> ids)
{
    auto cursor = table.clone();
    // The cursor only advances when a row is kept, which relies on deleteRow leaving it on the
    // following row.
    while (!cursor->eof()) {
        const qint32 id = cursor->field(col::IdBackup).toInt();
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            cursor->deleteRow();
        else
            cursor->moveNext();
    }
}
} // namespace

void removeItem(Recordset& table, qint32 itemId)
{
    // Deletes the item's own row together with the exclusion rows stored under its derived id.
    deleteRows(table, {itemId, itemExclusionRowId(itemId)});
}

QStringList exclusionRows(const Recordset& table, qint32 rowId)
{
    QStringList entries;
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext()) {
        if (cursor->field(col::IdBackup).toInt() == rowId)
            entries << cursor->field(col::BackupFrom).toString();
    }
    return entries;
}

void setExclusionRows(Recordset& table, qint32 rowId, const QStringList& entries)
{
    // Replaces rather than merges: every earlier row with rowId is deleted, then the entries are
    // added in list order. An empty list therefore just clears them.
    deleteRows(table, {rowId});
    auto cursor = table.clone();
    for (const QString& entry : entries) {
        cursor->addNew();
        cursor->setField(col::IdBackup, rowId);
        cursor->setField(col::BackupFrom, entry);
    }
}

bool fitsField(const QString& text, int width)
{
    // Measures the size of the TextCodec encoding against width, rather than the character count.
    return TextCodec::encode(text).size() <= width;
}

} // namespace JobItems
