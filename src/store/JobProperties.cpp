#include "store/JobProperties.h"

#include "store/JobItems.h"
#include "store/cRecordset.h"

namespace {
// Puts the cursor on the properties row; Eof when there is none.
void moveToPropertiesRow(cRecordset& table)
{
    if (!table.Bof() && !table.Eof() && table.Fields(JobColumn::IdBackup).toInt() == JobItems::PropertiesRowId)
        return;
    table.MoveFirst();
    while (!table.Eof() && table.Fields(JobColumn::IdBackup).toInt() != JobItems::PropertiesRowId)
        table.MoveNext();
}
} // namespace

QString fctGetTaskProperty(cRecordset& table, const QString& name, const QString& defaultValue)
{
    moveToPropertiesRow(table);
    if (table.Eof())
        return defaultValue;
    const QString list = table.Fields(JobColumn::sOption1).toString();
    const QString key = name + u'=';
    const qsizetype start = list.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0)
        return defaultValue;
    const qsizetype valueStart = start + key.size();
    const qsizetype end = list.indexOf(u';', valueStart);
    const QString value = list.mid(valueStart, end < 0 ? -1 : end - valueStart);
    return value.isEmpty() ? defaultValue : value;
}

void subSetTaskProperty(cRecordset& table, const QString& name, const QString& value)
{
    moveToPropertiesRow(table);
    if (table.Eof()) {
        table.AddNew();
        table.setFields(JobColumn::IdBackup, JobItems::PropertiesRowId);
    }
    QString list = table.Fields(JobColumn::sOption1).toString();
    const QString entry = name + u'=' + value + u';';
    const qsizetype start = list.indexOf(name + u'=', 0, Qt::CaseInsensitive);
    if (start < 0) {
        list += entry;
    } else {
        const qsizetype end = list.indexOf(u';', start);
        list.replace(start, end < 0 ? list.size() - start : end + 1 - start, entry);
    }
    table.setFields(JobColumn::sOption1, list);
}
