#include "store/JobItems.h"

#include "store/cRecordset.h"
#include "util/TextCodec.h"

#include <algorithm>

namespace col = JobColumn;

JobItem JobItem::fromCurrentRow(const cRecordset& table)
{
    JobItem item;
    item.IdBackup = table.Fields(col::IdBackup).toInt();
    item.BackupFrom = table.Fields(col::BackupFrom).toString();
    item.BackupTo = table.Fields(col::BackupTo).toString();
    item.IncludeSubFolders = table.Fields(col::IncludeSubFolders).toBool();
    item.Checked = table.Fields(col::Checked).toBool();
    item.bOption1 = table.Fields(col::bOption1).toBool();
    item.bOption2 = table.Fields(col::bOption2).toBool();
    item.sOption1 = table.Fields(col::sOption1).toString();
    item.sOption2 = table.Fields(col::sOption2).toString();
    item.iOption1 = table.Fields(col::iOption1).toInt();
    item.iOption2 = table.Fields(col::iOption2).toInt();
    item.bPreservePath = table.Fields(col::bPreservePath).toBool();
    item.bEncrypted = table.Fields(col::bEncrypted).toBool();
    item.iZipFormat = table.Fields(col::iZipFormat).toInt();
    return item;
}

void JobItem::toCurrentRow(cRecordset& table) const
{
    table.setFields(col::IdBackup, IdBackup);
    table.setFields(col::BackupFrom, BackupFrom);
    table.setFields(col::BackupTo, BackupTo);
    table.setFields(col::IncludeSubFolders, IncludeSubFolders);
    table.setFields(col::Checked, Checked);
    table.setFields(col::bOption1, bOption1);
    table.setFields(col::bOption2, bOption2);
    table.setFields(col::sOption1, sOption1);
    table.setFields(col::sOption2, sOption2);
    table.setFields(col::iOption1, iOption1);
    table.setFields(col::iOption2, iOption2);
    table.setFields(col::bPreservePath, bPreservePath);
    table.setFields(col::bEncrypted, bEncrypted);
    table.setFields(col::iZipFormat, iZipFormat);
}

namespace JobItems {

void appendJobColumns(cRecordset& table)
{
    table.AppendColumn(col::IdBackup, RsType::Integer, 0);
    table.AppendColumn(col::BackupFrom, RsType::VarChar, PathFieldWidth);
    table.AppendColumn(col::BackupTo, RsType::VarChar, PathFieldWidth);
    table.AppendColumn(col::IncludeSubFolders, RsType::Boolean, 0);
    table.AppendColumn(col::Checked, RsType::Boolean, 0);
    table.AppendColumn(col::bOption1, RsType::Boolean, 0);
    table.AppendColumn(col::bOption2, RsType::Boolean, 0);
    table.AppendColumn(col::sOption1, RsType::VarChar, PathFieldWidth);
    table.AppendColumn(col::sOption2, RsType::VarChar, PathFieldWidth);
    table.AppendColumn(col::iOption1, RsType::Integer, 0);
    table.AppendColumn(col::iOption2, RsType::Integer, 0);
    table.AppendColumn(col::bPreservePath, RsType::Boolean, 0, true);
    table.AppendColumn(col::bEncrypted, RsType::Boolean, 0);
    table.AppendColumn(col::iZipFormat, RsType::UnsignedTinyInt, 0);
}

QList<JobItem> readItems(const cRecordset& table)
{
    QList<JobItem> items;
    for (auto cursor = table.Clone(); !cursor->Eof(); cursor->MoveNext()) {
        if (cursor->Fields(col::IdBackup).toInt() > 0)
            items << JobItem::fromCurrentRow(*cursor);
    }
    return items;
}

qint32 newItemId(const cRecordset& table)
{
    qint32 highest = 0;
    for (auto cursor = table.Clone(); !cursor->Eof(); cursor->MoveNext())
        highest = std::max(highest, cursor->Fields(col::IdBackup).toInt());
    return highest + 1;
}

qint32 addItem(cRecordset& table, JobItem item)
{
    item.IdBackup = newItemId(table);
    auto cursor = table.Clone();
    cursor->AddNew();
    item.toCurrentRow(*cursor);
    return item.IdBackup;
}

namespace {
// Deletes every row whose IdBackup is one of ids.
void deleteRows(cRecordset& table, std::initializer_list<qint32> ids)
{
    auto cursor = table.Clone();
    while (!cursor->Eof()) {
        const qint32 id = cursor->Fields(col::IdBackup).toInt();
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            cursor->Delete();
        else
            cursor->MoveNext();
    }
}
} // namespace

void removeItem(cRecordset& table, qint32 itemId)
{
    deleteRows(table, {itemId, itemExclusionRowId(itemId)});
}

QStringList exclusionRows(const cRecordset& table, qint32 rowId)
{
    QStringList entries;
    for (auto cursor = table.Clone(); !cursor->Eof(); cursor->MoveNext()) {
        if (cursor->Fields(col::IdBackup).toInt() == rowId)
            entries << cursor->Fields(col::BackupFrom).toString();
    }
    return entries;
}

void setExclusionRows(cRecordset& table, qint32 rowId, const QStringList& entries)
{
    deleteRows(table, {rowId});
    auto cursor = table.Clone();
    for (const QString& entry : entries) {
        cursor->AddNew();
        cursor->setFields(col::IdBackup, rowId);
        cursor->setFields(col::BackupFrom, entry);
    }
}

bool fitsField(const QString& text, int width)
{
    return TextCodec::encode(text).size() <= width;
}

} // namespace JobItems
