#pragma once

#include <QString>

class Recordset;

// Job-wide properties ("IKR", "NAP", "CHK", ...) kept in the sOption1 field of the properties row
// (IdBackup = -1) as "NAME=value;" entries. Names are found by a plain substring search without regard
// to case, so a name is also found at the end of a longer name; stored files rely on that.

// The value of a property, or defaultValue when it is absent or empty. Leaves the cursor on the properties
// row (at Eof when the job has none).
QString taskProperty(Recordset& table, const QString& name, const QString& defaultValue);
// Writes a property, creating the properties row when the job has none; the cursor stays on that row.
void setTaskProperty(Recordset& table, const QString& name, const QString& value);
