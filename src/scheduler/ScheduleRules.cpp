#include "scheduler/ScheduleRules.h"

#include <QRegularExpression>
#include <QTime>

namespace {
constexpr qint64 SecondsPerMinute = 60;

std::optional<QTime> parseTimeOfDay(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// The moment a day's clock shows `time`. When the clock skips it (the change to summer time), the first
// minute after the gap: a run set inside the skipped hour still runs that day, once.
QDateTime occurrenceOn(const QDate& day, const QTime& time)
{
    for (QTime candidate = time; candidate.isValid() && candidate >= time; candidate = candidate.addSecs(60)) {
        const QDateTime at(day, candidate);
        if (at.isValid() && at.time() == candidate)
            return at;
    }
    return QDateTime(day.addDays(1), QTime(0, 0));
}

QDate monthlyDay(const QDate& inMonth, int dayOfMonth)
{
    return QDate(inMonth.year(), inMonth.month(), std::min(dayOfMonth, inMonth.daysInMonth()));
}

// The latest scheduled moment at or before now; empty when the definition's values cannot be scheduled.
std::optional<QDateTime> latestOccurrence(const ScheduleRow& row, const QTime& time, const QDateTime& now)
{
    const QDate today = now.date();
    switch (static_cast<TriggerKind>(row.mode)) {
    case TriggerKind::Daily: {
        const QDateTime at = occurrenceOn(today, time);
        return at <= now ? at : occurrenceOn(today.addDays(-1), time);
    }
    case TriggerKind::Weekly: {
        if (row.weekday < 1 || row.weekday > 7)
            return std::nullopt;
        const QDate day = today.addDays(-((today.dayOfWeek() - row.weekday + 7) % 7));
        const QDateTime at = occurrenceOn(day, time);
        return at <= now ? at : occurrenceOn(day.addDays(-7), time);
    }
    case TriggerKind::Monthly: {
        if (row.dayOfMonth < 1 || row.dayOfMonth > 31)
            return std::nullopt;
        const QDateTime at = occurrenceOn(monthlyDay(today, row.dayOfMonth), time);
        return at <= now ? at : occurrenceOn(monthlyDay(today.addMonths(-1), row.dayOfMonth), time);
    }
    default:
        return std::nullopt;
    }
}

// Daily, weekly and monthly: run in the scheduled minute, offer a scheduled time that passed without a start.
ScheduleDecision decideCalendar(const ScheduleRow& row, const TickInput& input)
{
    const QDateTime& now = input.now;
    const QDate today = now.date();
    ScheduleDecision decision{.row = row};
    // A definition never started has missed nothing before now.
    if (!row.lastStartedAt.isValid())
        decision.row.lastStartedAt = now;

    const std::optional<QTime> time = parseTimeOfDay(row.timeOfDay);
    const std::optional<QDateTime> scheduled = time ? latestOccurrence(row, *time, now) : std::nullopt;
    if (!scheduled || row.executionDay == today)
        return decision;

    const bool onTime = now < scheduled->addSecs(SecondsPerMinute);
    const bool missed = !onTime && row.catchUp && *scheduled > decision.row.lastStartedAt &&
                        row.executionDay != scheduled->date() && row.catchUpDay != today;
    if (!onTime && !missed)
        return decision;

    decision.row.lastStartedAt = now;
    if (onTime)
        decision.row.executionDay = today;
    else
        decision.row.catchUpDay = today;
    decision.action = onTime || input.serviceMode ? ScheduleAction::RunNow : ScheduleAction::OfferCatchUp;
    decision.saveTable = true;
    return decision;
}

ScheduleDecision decideInterval(const ScheduleRow& row, const QDateTime& now)
{
    ScheduleDecision decision{.row = row};
    if (row.minutes <= 0)
        return decision;
    // Never started, or started "later" than now because the clock was set back: the interval starts now.
    if (!row.lastStartedAt.isValid() || row.lastStartedAt > now) {
        decision.row.lastStartedAt = now;
        return decision;
    }
    if (row.lastStartedAt.addSecs(row.minutes * SecondsPerMinute) >= now)
        return decision;
    decision.row.lastStartedAt = now;
    decision.action = ScheduleAction::RunNow;
    return decision;
}

ScheduleDecision decideIdle(const ScheduleRow& row, const TickInput& input)
{
    ScheduleDecision decision{.row = row};
    if (!input.idleMilliseconds) {
        decision.startIdleMonitor = true;
        return decision;
    }
    if (row.minutes <= 0 || row.running || *input.idleMilliseconds <= row.minutes * SecondsPerMinute * 1000)
        return decision;
    if (row.lastStartedAt.isValid() && row.lastStartedAt <= input.now &&
        row.lastStartedAt.secsTo(input.now) < row.minutes * SecondsPerMinute)
        return decision;
    decision.row.running = true;
    decision.action = ScheduleAction::RunNow;
    return decision;
}
} // namespace

ScheduleDecision decideTick(const ScheduleRow& row, const TickInput& input)
{
    if (!row.active)
        return {.row = row};
    switch (static_cast<TriggerKind>(row.mode)) {
    case TriggerKind::Daily:
    case TriggerKind::Weekly:
    case TriggerKind::Monthly:
        return decideCalendar(row, input);
    case TriggerKind::Interval:
        return decideInterval(row, input.now);
    case TriggerKind::Idle:
        return decideIdle(row, input);
    default:
        return {.row = row};
    }
}

ScheduleRow afterGuardedRun(ScheduleRow row, const QDateTime& now)
{
    row.running = false;
    row.lastStartedAt = now;
    return row;
}

StartUpDecision decideStartUp(const ScheduleRow& row, const QDateTime& now)
{
    StartUpDecision decision{.row = row};
    // No run of this instance is in progress yet: a mark left in the file by an ended instance would keep the
    // definition from ever starting again.
    decision.row.running = false;
    switch (static_cast<TriggerKind>(row.mode)) {
    case TriggerKind::AfterLogOn:
        decision.runNow = row.active;
        return decision;
    case TriggerKind::Interval:
        decision.row.lastStartedAt = now;
        break;
    case TriggerKind::BeforeLogOff:
        decision.armLogOff = row.active;
        break;
    case TriggerKind::MediumInserted:
        decision.watchMedia = row.active;
        break;
    default:
        break;
    }
    decision.stayResident = true;
    return decision;
}
