/*
 * Converts between the schedule editor's list keys, minute counts and time-of-day text, and
 * derives the first last-start moment of new weekly and monthly definitions from today's date.
 */
#include "scheduler/ScheduleEditing.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr int MinutesPerHour = 60;

QTime timeOf(const QString& text)
{
    // "25:00" matches the pattern but gives an invalid QTime, so callers see no time.
    static const QRegularExpression pattern(u"^\\s*(\\d{1,2}):(\\d{2})\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? QTime(match.captured(1).toInt(), match.captured(2).toInt()) : QTime();
}
} // namespace

namespace ScheduleEditing {

int minutesOfKey(const QString& key)
{
    // Text after the prefix that is not a number gives 0.
    const int number = key.mid(2).toInt();
    if (key.startsWith(u"n="_s))
        return number;
    if (key.startsWith(u"h="_s))
        return number * MinutesPerHour;
    return 0;
}

QString keyOfMinutes(int minutes)
{
    if (minutes > MinutesPerHour)
        return u"h="_s + QString::number(minutes / MinutesPerHour);
    return u"n="_s + QString::number(minutes);
}

bool isTimeOfDay(const QString& text)
{
    return timeOf(text).isValid();
}

QDateTime weeklyLastStart(const QDate& today, int weekday, const QString& timeOfDay)
{
    const int todayWeekday = today.dayOfWeek();
    // Example: today Wednesday (3) and weekday 5 give 5-3-7 = -5, the Friday before; weekday 1
    // gives -2, this Monday; today's own weekday gives 0, today.
    const int days = weekday > todayWeekday ? weekday - todayWeekday - 7 : weekday - todayWeekday;
    return QDateTime(today.addDays(days), timeOf(timeOfDay));
}

QDateTime monthlyLastStart(const QDate& today, int dayOfMonth, const QString& timeOfDay)
{
    const QDate thisMonth(today.year(), today.month(), dayOfMonth);
    return QDateTime(thisMonth <= today ? thisMonth : thisMonth.addMonths(-1), timeOf(timeOfDay));
}

bool timeOfDayPassed(const QDateTime& now, const QString& timeOfDay)
{
    const QTime time = timeOf(timeOfDay);
    // Compared in whole seconds and strictly: during the set second itself the time has not passed
    // yet.
    return time.isValid() && now.time().msecsSinceStartOfDay() / 1000 > time.msecsSinceStartOfDay() / 1000;
}

} // namespace ScheduleEditing
