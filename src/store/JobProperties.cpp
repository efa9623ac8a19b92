/*
 * Reads and writes "NAME=value;" entries in the sOption1 text of the properties row (IdBackup =
 * -1). Both public functions first call moveToPropertiesRow, which keeps the cursor when it
 * already sits on that row and otherwise scans from the first row, so repeated calls skip the
 * scan. They then read or change whatever row the cursor holds.
 */
#include "store/JobProperties.h"

#include "store/JobItems.h"
#include "store/Recordset.h"

namespace {
// Puts the cursor on the properties row; Eof when there is none.
void moveToPropertiesRow(Recordset& table)
{
    // bof and eof are checked first so that field() is read only while there is a current row.
    if (!table.bof() && !table.eof() && table.field(JobColumn::IdBackup).toInt() == JobItems::PropertiesRowId)
        return;
    table.moveFirst();
    while (!table.eof() && table.field(JobColumn::IdBackup).toInt() != JobItems::PropertiesRowId)
        table.moveNext();
}
} // namespace

QString taskProperty(Recordset& table, const QString& name, const QString& defaultValue)
{
    moveToPropertiesRow(table);
    if (table.eof())
        return defaultValue;
    const QString list = table.field(JobColumn::sOption1).toString();
    const QString key = name + u'=';
    const qsizetype start = list.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0)
        return defaultValue;
    const qsizetype valueStart = start + key.size();
    const qsizetype end = list.indexOf(u';', valueStart);
    // Without a following ';' the value runs to the end of the text: in "IKR=3;NAP=1", NAP gives
    // "1".
    const QString value = list.mid(valueStart, end < 0 ? -1 : end - valueStart);
    return value.isEmpty() ? defaultValue : value;
}

void setTaskProperty(Recordset& table, const QString& name, const QString& value)
{
    moveToPropertiesRow(table);
    if (table.eof()) {
        // The new row gets IdBackup -1 at once, so later calls find it as the properties row.
        table.addNew();
        table.setField(JobColumn::IdBackup, JobItems::PropertiesRowId);
    }
    QString list = table.field(JobColumn::sOption1).toString();
    const QString entry = name + u'=' + value + u';';
    const qsizetype start = list.indexOf(name + u'=', 0, Qt::CaseInsensitive);
    if (start < 0) {
        list += entry;
    } else {
        const qsizetype end = list.indexOf(u';', start);
        // The old entry is replaced together with its ';' (end + 1 - start), or up to the end of
        // the text when it has none; "NAP=0;CHK=1;" with NAP set to 1 becomes "NAP=1;CHK=1;".
        list.replace(start, end < 0 ? list.size() - start : end + 1 - start, entry);
    }
    table.setField(JobColumn::sOption1, list);
}
