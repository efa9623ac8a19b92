#pragma once

#include <QDateTime>
#include <QString>

// The values the schedule editor derives when it saves a definition.
namespace ScheduleEditing {
// The minutes of an entry key of the idle and interval lists: "n=45" is 45 minutes, "h=3" three hours (180);
// 0 for any other key.
int minutesOfKey(const QString& key);
// The entry key that shows stored minutes again: "h=" + whole hours above 60 minutes, else "n=" + minutes.
QString keyOfMinutes(int minutes);

// A time of day as the scheduler reads it: hours and minutes with a colon ("7:30", "07:00"); "25:00" is none.
bool isTimeOfDay(const QString& text);

// The last start a new weekly definition gets: its day in the current week (Monday first) at timeOfDay, or a
// week earlier when that day is still to come. weekday 1 = Monday ... 7 = Sunday.
QDateTime weeklyLastStart(const QDate& today, int weekday, const QString& timeOfDay);
// The last start a new monthly definition gets: day dayOfMonth (1 to 28) of this month at timeOfDay when that
// day is not after today, else of the previous month.
QDateTime monthlyLastStart(const QDate& today, int dayOfMonth, const QString& timeOfDay);

// Whether a definition saved at now with timeOfDay counts as run today: its time has passed already, so it
// neither runs nor is offered as missed before tomorrow.
bool timeOfDayPassed(const QDateTime& now, const QString& timeOfDay);
} // namespace ScheduleEditing
