/*
 * Converts age limits to and from the wizard's keys and judges them by the calendar. Days and
 * weeks count the local midnights between two times. Months count whole calendar months, each
 * reached by day and time of day.
 */
#include "cleanup/RetentionRule.h"

using namespace Qt::StringLiterals;

namespace {
// The largest count fromKey accepts for each unit.
constexpr int MaxMonths = 12;
constexpr int MaxDays = 3;
constexpr int MaxWeeks = 2;
} // namespace

std::optional<AgeLimit> AgeLimit::fromKey(const QString& key)
{
    if (key.size() < 2)
        return std::nullopt;
    bool ok = false;
    const int count = key.mid(1).toInt(&ok);
    // Comparing with QString::number refuses keys like "d01" or "d+1", so each limit has exactly
    // one key.
    if (!ok || count < 1 || key.mid(1) != QString::number(count))
        return std::nullopt;
    switch (key[0].unicode()) {
    case 'd':
        return count <= MaxDays ? std::optional(AgeLimit{Unit::Days, count}) : std::nullopt;
    case 'w':
        return count <= MaxWeeks ? std::optional(AgeLimit{Unit::Weeks, count}) : std::nullopt;
    case 'm':
        return count <= MaxMonths ? std::optional(AgeLimit{Unit::Months, count}) : std::nullopt;
    default:
        return std::nullopt;
    }
}

QString AgeLimit::key() const
{
    const QChar letter = unit == Unit::Days ? u'd' : unit == Unit::Weeks ? u'w' : u'm';
    return letter + QString::number(count);
}

bool AgeLimit::isPassed(const QDateTime& modified, const QDateTime& now) const
{
    switch (unit) {
    case Unit::Days:
        // A copy changed at 23:50 on a Monday and checked at 00:10 on Wednesday lies two
        // boundaries back, so "d1" has passed although little more than a day has elapsed.
        return dayBoundariesBetween(modified, now) > count;
    case Unit::Weeks:
        return dayBoundariesBetween(modified, now) > 7 * count;
    case Unit::Months:
        return wholeMonthsBetween(modified, now) >= count;
    }
    return false;
}

int dayBoundariesBetween(const QDateTime& from, const QDateTime& to)
{
    // Calendar dates, not elapsed time: a day of 23 or 25 hours at a clock change is one day all the same.
    return int(from.toLocalTime().date().daysTo(to.toLocalTime().date()));
}

int wholeMonthsBetween(const QDateTime& from, const QDateTime& to)
{
    const QDateTime a = from.toLocalTime();
    const QDateTime b = to.toLocalTime();
    // From 31 January to 28 February this gives 1, then less one since day 31 is not reached, so
    // 0. On 1 March it gives 2 less one, so 1.
    int months = (b.date().year() - a.date().year()) * 12 + (b.date().month() - a.date().month());
    // On the same day the time of day decides, so a month is reached at the same clock time, not
    // at midnight.
    const bool reached = b.date().day() > a.date().day() || (b.date().day() == a.date().day() && b.time() >= a.time());
    if (!reached)
        --months;
    return months;
}
