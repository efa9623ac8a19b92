/*
 * Maps the schedule columns of the definitions table's current row to a ScheduleRow and back,
 * translating between an invalid date or time and the stored zero date.
 */
#include "scheduler/ScheduleRowFields.h"

#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

namespace col = AutoBackupColumn;

namespace {
const QDate ZeroDate(1899, 12, 30);

QDateTime readMoment(const Recordset& table, const QString& column)
{
    const QDateTime value = table.field(column).toDateTime();
    // The zero date itself and any date before it read as never.
    return value.isValid() && value.date() > ZeroDate ? value : QDateTime();
}

QVariant storedMoment(const QDateTime& value)
{
    return value.isValid() ? value : QDateTime(ZeroDate, QTime(0, 0));
}
} // namespace

ScheduleRow readScheduleRow(const Recordset& table)
{
    return {
        .mode = table.field(col::Modus).toInt(),
        .active = table.field(col::bActive).toBool(),
        .catchUp = table.field(col::Nachholen).toBool(),
        .timeOfDay = table.field(col::Uhrzeit).toString(),
        .weekday = table.field(col::Wochentag).toInt(),
        .dayOfMonth = table.field(col::iOption1).toInt(),
        .minutes = table.field(col::Minuten).toInt(),
        .running = table.field(col::bWhileWorking).toBool(),
        .lastStartedAt = readMoment(table, col::LastStartedAt),
        .executionDay = readMoment(table, col::dExecutionDay).date(),
        .catchUpDay = readMoment(table, col::dNachholenDay).date(),
    };
}

void writeScheduleRow(Recordset& table, const ScheduleRow& row)
{
    // Only these four columns are written; mode, activity and the other settings stay as the table
    // holds them.
    table.setField(col::bWhileWorking, row.running);
    table.setField(col::LastStartedAt, storedMoment(row.lastStartedAt));
    // An invalid day gives an invalid QDateTime here, which storedMoment turns into the zero date.
    table.setField(col::dExecutionDay, storedMoment(QDateTime(row.executionDay, QTime(0, 0))));
    table.setField(col::dNachholenDay, storedMoment(QDateTime(row.catchUpDay, QTime(0, 0))));
}
