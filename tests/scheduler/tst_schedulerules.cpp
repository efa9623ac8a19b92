/*
 * Tests the rules that decide, for one stored definition and a point in time, whether to run,
 * offer a catch-up or do nothing, plus the start-up decision and the conversion of a row to and
 * from the definitions table. Small builders make rows of modes 3, 4, 7, 5 and 1, and `with`
 * derives the expected stored row from an input row. The local `tickUntil` feeds each decision's
 * row back in as the next input, so whole days of ticks can be checked as a list of events. `main`
 * sets the zone to Europe/Berlin before anything reads local time, so the daylight saving cases
 * see real changes.
 */
#include "FakeClock.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/ScheduleRules.h"
#include "store/Recordset.h"

#include <QtTest>
#include <ctime>

using namespace Qt::StringLiterals;

// Needed so that QTest::addColumn and QFETCH accept these two types as column types of the
// data-driven tests.
Q_DECLARE_METATYPE(ScheduleRow)
Q_DECLARE_METATYPE(ScheduleAction)

namespace {
// Friday, 15 March 2024.
const QDate Today(2024, 3, 15);

// A local date-time on `day`; seconds default to 0, so at(Today, 12, 0) is 12:00:00.
QDateTime at(const QDate& day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// Mode 3 row; an omitted executionDay stays an invalid QDate.
ScheduleRow daily(const QString& time, const QDateTime& lastStartedAt, const QDate& executionDay = {})
{
    return {.mode = 3, .timeOfDay = time, .lastStartedAt = lastStartedAt, .executionDay = executionDay};
}

// Mode 4 row; `weekday` uses the numbering of QDate::dayOfWeek, where 5 is Friday, as the weekly
// tests show.
ScheduleRow weekly(int weekday, const QString& time, const QDateTime& lastStartedAt)
{
    return {.mode = 4, .timeOfDay = time, .weekday = weekday, .lastStartedAt = lastStartedAt};
}

// Mode 7 row; `day` goes into dayOfMonth and may exceed the month's length, as the day-31 case
// shows.
ScheduleRow monthly(int day, const QString& time, const QDateTime& lastStartedAt)
{
    return {.mode = 7, .timeOfDay = time, .dayOfMonth = day, .lastStartedAt = lastStartedAt};
}

ScheduleRow interval(int minutes, const QDateTime& lastStartedAt)
{
    return {.mode = 5, .minutes = minutes, .lastStartedAt = lastStartedAt};
}

// Mode 1 row; `running` marks an idle run that is still in progress.
ScheduleRow idle(int minutes, const QDateTime& lastStartedAt, bool running = false)
{
    return {.mode = 1, .minutes = minutes, .running = running, .lastStartedAt = lastStartedAt};
}

// The row is taken by value, so the input row of a data row stays untouched while its expected
// stored form is derived from it.
template <typename Change> ScheduleRow with(ScheduleRow row, Change change)
{
    change(row);
    return row;
}

// One tick that produced an action other than Nothing; the defaulted == lets a whole list be
// compared with the expected one.
struct Event {
    QDateTime at;
    ScheduleAction action;
    bool operator==(const Event&) const = default;
};

// The background instance's ticks over one definition from the clock's time until `until`, every `step`
// seconds: stores every decision's row; an offered run is declined (the user answers "Nicht ausführen"), and a
// started run ends before the next tick.
QList<Event> tickUntil(ScheduleRow& row, FakeClock& clock, const QDateTime& until, int step = 20)
{
    QList<Event> events;
    // The first decision is taken at the clock's start, and no tick happens at or after `until`;
    // the clock is left at the first step past `until`.
    for (; clock.now() < until; clock.advanceSecs(step)) {
        const ScheduleDecision decision = decideTick(row, {.now = clock.now()});
        // Passing the decided row on stands in for storing it; without this every tick would see
        // the old row and repeat the same run. The row is a reference, so callers such as
        // clockSetBack carry it on to a later call.
        row = decision.row;
        if (decision.action != ScheduleAction::Nothing)
            events.append({clock.now(), decision.action});
    }
    return events;
}

// Turns the events into the failure text of QVERIFY2; the `t` format adds the zone abbreviation,
// so the daylight saving cases show which side of the change an event fell on. Any action other
// than RunNow prints as an offer.
QString describe(const QList<Event>& events)
{
    QStringList lines;
    for (const Event& event : events)
        lines << event.at.toString(u"ddd dd.MM.yyyy hh:mm:ss t"_s) +
                     (event.action == ScheduleAction::RunNow ? u" run"_s : u" offer"_s);
    return lines.join(u"; "_s);
}
} // namespace

class TestScheduleRules : public QObject {
    Q_OBJECT

private slots:
    void tickDecision_data();
    void tickDecision();
    void dailyOverThreeDays();
    void weeklyOnTimeEveryWeekIsNeverOffered();
    void monthlyAfterAShortFebruary_data();
    void monthlyAfterAShortFebruary();
    void clockSetBack();
    void daylightSavingChanges_data();
    void daylightSavingChanges();
    void startUp_data();
    void startUp();
    void intervalAndIdleCountFromTheirStart();
    void tableRowRoundTrip();
};

// Each data row gives the input row, the time, service mode, the reported idle time, the expected
// action, the expected row after the decision and whether the table must be saved.
void TestScheduleRules::tickDecision_data()
{
    QTest::addColumn<ScheduleRow>("row");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("serviceMode");
    QTest::addColumn<std::optional<qint64>>("idle");
    QTest::addColumn<ScheduleAction>("action");
    QTest::addColumn<ScheduleRow>("stored");
    QTest::addColumn<bool>("saved");

    const QDate yesterday = Today.addDays(-1);
    const std::optional<qint64> noIdle;
    const auto run = ScheduleAction::RunNow;
    const auto offer = ScheduleAction::OfferCatchUp;
    const auto nothing = ScheduleAction::Nothing;
    // Builds a change that sets lastStartedAt and sets executionDay or catchUpDay only when a
    // valid date is passed, so `{}` leaves that field as it was.
    auto started = [](const QDateTime& when, const QDate& executionDay, const QDate& catchUpDay = {}) {
        return [=](ScheduleRow& row) {
            row.lastStartedAt = when;
            if (executionDay.isValid())
                row.executionDay = executionDay;
            if (catchUpDay.isValid())
                row.catchUpDay = catchUpDay;
        };
    };

    // Daily at 12:00.
    const ScheduleRow ranYesterday = daily(u"12:00"_s, at(yesterday, 12, 0, 4), yesterday);
    // 12:00:05 today against a start at 12:00:04 yesterday: one second more than a day, yet inside
    // the due minute it is a run, not a missed one.
    const QDateTime onTime = at(Today, 12, 0, 5);
    QTest::addRow("daily on time") << ranYesterday << onTime << false << noIdle << run
                                   << with(ranYesterday, started(onTime, Today)) << true;
    const ScheduleRow ranYesterdayEarlier = daily(u"12:00"_s, at(yesterday, 12, 0, 1), yesterday);
    const QDateTime laterInTheMinute = at(Today, 12, 0, 31);
    QTest::addRow("daily on time more than a day after the last start runs, not offered")
        << ranYesterdayEarlier << laterInTheMinute << false << noIdle << run
        << with(ranYesterdayEarlier, started(laterInTheMinute, Today)) << true;
    // executionDay equal to today blocks a second run in the same minute and for the rest of the
    // day.
    const ScheduleRow ranToday = daily(u"12:00"_s, onTime, Today);
    QTest::addRow("daily already ran in this minute")
        << ranToday << at(Today, 12, 0, 45) << false << noIdle << nothing << ranToday << false;
    QTest::addRow("daily already ran, later that day")
        << ranToday << at(Today, 18, 0) << false << noIdle << nothing << ranToday << false;
    // At 14:00 the 12:00 time has passed with yesterday as executionDay, so the run is offered:
    // lastStartedAt becomes 14:00 and catchUpDay today, while executionDay stays yesterday.
    const QDateTime switchedOn = at(Today, 14, 0);
    QTest::addRow("daily missed is offered") << ranYesterday << switchedOn << false << noIdle << offer
                                             << with(ranYesterday, started(switchedOn, {}, Today)) << true;
    QTest::addRow("daily missed runs at once in service mode")
        << ranYesterday << switchedOn << true << noIdle << run << with(ranYesterday, started(switchedOn, {}, Today))
        << true;
    const ScheduleRow noCatchUp = with(ranYesterday, [](ScheduleRow& row) { row.catchUp = false; });
    QTest::addRow("daily missed without catch-up")
        << noCatchUp << switchedOn << false << noIdle << nothing << noCatchUp << false;
    // A catchUpDay of today means the offer was already made, so a declined offer is not repeated
    // later that day.
    const ScheduleRow declined = with(ranYesterday, started(switchedOn, {}, Today));
    QTest::addRow("daily offer declined is not offered again")
        << declined << at(Today, 15, 0) << false << noIdle << nothing << declined << false;
    QTest::addRow("daily before its time")
        << ranYesterday << at(Today, 11, 59, 59) << false << noIdle << nothing << ranYesterday << false;
    // No recorded start but executionDay today: nothing is missed, and the start time is set to
    // now without saving the table.
    const ScheduleRow savedAfterItsTime = daily(u"12:00"_s, {}, Today);
    QTest::addRow("daily saved after its time today is not offered")
        << savedAfterItsTime << switchedOn << false << noIdle << nothing
        << with(savedAfterItsTime, started(switchedOn, {})) << false;
    const ScheduleRow neverStarted = daily(u"12:00"_s, {});
    QTest::addRow("daily never started has missed nothing") << neverStarted << switchedOn << false << noIdle << nothing
                                                            << with(neverStarted, started(switchedOn, {})) << false;
    const ScheduleRow switchedOff = with(ranYesterday, [](ScheduleRow& row) { row.active = false; });
    QTest::addRow("daily switched off") << switchedOff << onTime << false << noIdle << nothing << switchedOff << false;
    // An hour of 25 cannot be read as a time, so the definition never fires.
    const ScheduleRow badTime = daily(u"25:00"_s, at(yesterday, 12, 0), yesterday);
    QTest::addRow("daily with an impossible time")
        << badTime << switchedOn << false << noIdle << nothing << badTime << false;

    // Weekly on Friday at 12:00.
    const ScheduleRow lastWeek = weekly(5, u"12:00"_s, at(Today.addDays(-7), 12, 0, 10));
    QTest::addRow("weekly on time") << lastWeek << onTime << false << noIdle << run
                                    << with(lastWeek, started(onTime, Today)) << true;
    // Eight days since the last start means a whole Friday slot went by, so the offer comes at
    // 08:00, before this Friday's own time.
    const ScheduleRow eightDaysAgo = weekly(5, u"12:00"_s, at(Today.addDays(-8), 10, 0));
    const QDateTime morning = at(Today, 8, 0);
    QTest::addRow("weekly last started 8 days ago is offered whatever the time")
        << eightDaysAgo << morning << false << noIdle << offer << with(eightDaysAgo, started(morning, {}, Today))
        << true;
    const ScheduleRow monday = weekly(1, u"12:00"_s, at(QDate(2024, 3, 11), 12, 0));
    QTest::addRow("weekly on another week day") << monday << onTime << false << noIdle << nothing << monday << false;
    QTest::addRow("weekly ran this week")
        << lastWeek << at(Today, 9, 0) << false << noIdle << nothing << lastWeek << false;

    // Monthly on the 28th at 12:00, in 2023 (February has 28 days).
    const ScheduleRow january = monthly(28, u"12:00"_s, at(QDate(2023, 1, 28), 12, 0, 20));
    const QDateTime february28 = at(QDate(2023, 2, 28), 12, 0, 30);
    QTest::addRow("monthly on time on the 28th of February")
        << january << february28 << false << noIdle << run << with(january, started(february28, february28.date()))
        << true;
    const QDateTime march5 = at(QDate(2023, 3, 5), 8, 0);
    QTest::addRow("monthly February missed, offered on 5 March")
        << january << march5 << false << noIdle << offer << with(january, started(march5, {}, march5.date())) << true;
    const ScheduleRow february = monthly(28, u"12:00"_s, february28);
    QTest::addRow("monthly not yet due on 27 March")
        << february << at(QDate(2023, 3, 27), 20, 0) << false << noIdle << nothing << february << false;
    // Day 31 fires on 28 February, the last day of that month.
    const ScheduleRow day31 = monthly(31, u"12:00"_s, at(QDate(2023, 1, 31), 12, 0));
    QTest::addRow("monthly day 31 falls on the last day of February")
        << day31 << february28 << false << noIdle << run << with(day31, started(february28, february28.date())) << true;

    // Every 60 minutes.
    const QDateTime now = at(Today, 10, 0);
    // 61 minutes since the last start: due; only lastStartedAt changes, and the table is not saved
    // for interval starts.
    const ScheduleRow hourAgo = interval(60, now.addSecs(-61 * 60));
    QTest::addRow("interval due") << hourAgo << now << false << noIdle << run << with(hourAgo, started(now, {}))
                                  << false;
    const ScheduleRow recent = interval(60, now.addSecs(-59 * 60));
    QTest::addRow("interval not due") << recent << now << false << noIdle << nothing << recent << false;
    const ScheduleRow never = interval(60, {});
    // An empty start does not fire; the count starts now.
    QTest::addRow("interval never started starts counting")
        << never << now << false << noIdle << nothing << with(never, started(now, {})) << false;
    const ScheduleRow future = interval(60, now.addSecs(3 * 3600));
    // A start three hours ahead of now would delay the next run by four hours, so the count
    // restarts at now.
    QTest::addRow("interval started in the future (clock set back) counts from now")
        << future << now << false << noIdle << nothing << with(future, started(now, {})) << false;
    const ScheduleRow zero = interval(0, now.addSecs(-3600));
    QTest::addRow("interval of 0 minutes never fires") << zero << now << false << noIdle << nothing << zero << false;

    // While idle for 10 minutes.
    const std::optional<qint64> idle11(11 * 60 * 1000);
    const ScheduleRow idleLong = idle(10, now.addSecs(-20 * 60));
    // Starting an idle run only sets `running`; lastStartedAt is set when the run ends, through
    // afterGuardedRun.
    QTest::addRow("idle due") << idleLong << now << false << idle11 << run
                              << with(idleLong, [](ScheduleRow& row) { row.running = true; }) << false;
    // With no idle time known the tick waits; tickDecision then expects startIdleMonitor to be
    // set.
    QTest::addRow("idle time not known yet") << idleLong << now << false << noIdle << nothing << idleLong << false;
    QTest::addRow("idle not long enough")
        << idleLong << now << false << std::optional<qint64>(9 * 60 * 1000) << nothing << idleLong << false;
    const ScheduleRow idleRecent = idle(10, now.addSecs(-5 * 60));
    QTest::addRow("idle ran 5 minutes ago") << idleRecent << now << false << idle11 << nothing << idleRecent << false;
    const ScheduleRow idleRunning = idle(10, now.addSecs(-20 * 60), true);
    QTest::addRow("idle run in progress") << idleRunning << now << false << idle11 << nothing << idleRunning << false;

    // Kinds that the tick leaves to others.
    for (int mode : {0, 2, 6, 8, 9}) {
        const ScheduleRow other{.mode = mode, .timeOfDay = u"12:00"_s, .minutes = 1, .lastStartedAt = now.addDays(-9)};
        QTest::addRow("kind %d is not fired by the tick", mode)
            << other << onTime << false << idle11 << nothing << other << false;
    }
}

void TestScheduleRules::tickDecision()
{
    QFETCH(ScheduleRow, row);
    QFETCH(QDateTime, now);
    QFETCH(bool, serviceMode);
    QFETCH(std::optional<qint64>, idle);
    QFETCH(ScheduleAction, action);
    QFETCH(ScheduleRow, stored);
    QFETCH(bool, saved);

    const ScheduleDecision decision =
        decideTick(row, {.now = now, .serviceMode = serviceMode, .idleMilliseconds = idle});
    QCOMPARE(decision.action, action);
    // The fields are compared one by one before the whole row, so a failure names the field that
    // differs.
    QCOMPARE(decision.row.lastStartedAt, stored.lastStartedAt);
    QCOMPARE(decision.row.executionDay, stored.executionDay);
    QCOMPARE(decision.row.catchUpDay, stored.catchUpDay);
    QCOMPARE(decision.row.running, stored.running);
    QVERIFY(decision.row == stored);
    QCOMPARE(decision.saveTable, saved);
    // The idle monitor is requested exactly when an active mode 1 row gets no idle time.
    QCOMPARE(decision.startIdleMonitor, row.active && row.mode == 1 && !idle.has_value());
}

// Switched on at 14:00 two days after the last run: one offer that day, then one run at 12:00 each day.
void TestScheduleRules::dailyOverThreeDays()
{
    // Ticks every 20 seconds from :03, so each run lands on 12:00:03.
    FakeClock clock(at(Today, 14, 0, 3));
    ScheduleRow row = daily(u"12:00"_s, at(Today.addDays(-2), 12, 0, 3), Today.addDays(-2));
    const QList<Event> events = tickUntil(row, clock, at(Today.addDays(2), 13, 0));
    const QList<Event> expected{{at(Today, 14, 0, 3), ScheduleAction::OfferCatchUp},
                                {at(Today.addDays(1), 12, 0, 3), ScheduleAction::RunNow},
                                {at(Today.addDays(2), 12, 0, 3), ScheduleAction::RunNow}};
    QVERIFY2(events == expected, qPrintable(describe(events)));
}

// Ticks that do not fall on the same second each week: the start a week later lies a few seconds more than
// 7 days back, and the run must still start on time instead of being offered.
void TestScheduleRules::weeklyOnTimeEveryWeekIsNeverOffered()
{
    // Starts on Thursday and ticks every 23 seconds, so the tick second shifts from week to week;
    // the 20 days hold the Fridays 15, 22 and 29 March, hence three runs.
    FakeClock clock(at(Today.addDays(-1), 9, 0));
    ScheduleRow row = weekly(5, u"12:00"_s, at(Today.addDays(-7), 12, 0, 1));
    const QList<Event> events = tickUntil(row, clock, at(Today.addDays(20), 0, 0), 23);
    QCOMPARE(events.size(), 3);
    for (const Event& event : events) {
        QCOMPARE(event.action, ScheduleAction::RunNow);
        QCOMPARE(event.at.date().dayOfWeek(), 5);
        QCOMPARE(event.at.time().hour(), 12);
        QCOMPARE(event.at.time().minute(), 0);
    }
}

void TestScheduleRules::monthlyAfterAShortFebruary_data()
{
    QTest::addColumn<QDateTime>("lastStartedAt");
    QTest::addColumn<QDateTime>("switchedOn");

    // The machine was off on 28 March; each day it is switched on again must offer the missed run.
    const QDateTime february28 = at(QDate(2023, 2, 28), 12, 0);
    // Every day from 29 March to 1 April lies after the missed 28 March slot.
    for (int day : {29, 30, 31})
        QTest::addRow("ran 28 February, switched on %d March at 08:00", day)
            << february28 << at(QDate(2023, 3, day), 8, 0);
    QTest::addRow("ran 28 February, switched on 1 April at 08:00") << february28 << at(QDate(2023, 4, 1), 8, 0);
    // A catch-up on 10 March stood for February's run; the run of 28 March is missed all the same.
    QTest::addRow("caught up 10 March, switched on 5 April")
        << at(QDate(2023, 3, 10), 8, 0) << at(QDate(2023, 4, 5), 8, 0);
}

void TestScheduleRules::monthlyAfterAShortFebruary()
{
    QFETCH(QDateTime, lastStartedAt);
    QFETCH(QDateTime, switchedOn);

    FakeClock clock(switchedOn);
    ScheduleRow row = monthly(28, u"12:00"_s, lastStartedAt);
    // An hour of ticks after switching on: the declined offer must come exactly once, at the first
    // tick.
    const QList<Event> events = tickUntil(row, clock, switchedOn.addSecs(3600));
    const QList<Event> expected{{switchedOn, ScheduleAction::OfferCatchUp}};
    QVERIFY2(events == expected, qPrintable(describe(events)));
}

void TestScheduleRules::clockSetBack()
{
    // A daily run at 12:00, then the clock goes back an hour: 12:00 comes again and starts nothing.
    FakeClock clock(at(Today, 11, 59, 50));
    ScheduleRow daily12 = daily(u"12:00"_s, at(Today.addDays(-1), 12, 0), Today.addDays(-1));
    // Ticks from 11:59:50 run once at 12:00:10; after the clock goes back to 11:10, executionDay
    // keeps 12:00 from firing again.
    QList<Event> events = tickUntil(daily12, clock, at(Today, 12, 10));
    clock.set(at(Today, 11, 10));
    events += tickUntil(daily12, clock, at(Today, 13, 0));
    QVERIFY2(events.size() == 1 && events[0].action == ScheduleAction::RunNow, qPrintable(describe(events)));

    // An interval of 60 minutes after the clock went back 3 hours: counts again from the set-back time instead
    // of waiting 4 hours.
    ScheduleRow hourly = interval(60, at(Today, 14, 0));
    // The first tick resets the future start to 11:00:10; at 12:00:10 exactly 3600 seconds have
    // passed, which does not fire, so the run comes at 12:00:30.
    clock.set(at(Today, 11, 0, 10));
    events = tickUntil(hourly, clock, at(Today, 12, 1));
    const QList<Event> expected{{at(Today, 12, 0, 30), ScheduleAction::RunNow}};
    QVERIFY2(events == expected, qPrintable(describe(events)));
}

void TestScheduleRules::daylightSavingChanges_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("until");
    QTest::addColumn<QList<QTime>>("runTimes");

    // 31 March 2024: 02:00 becomes 03:00; 02:30 does not exist that night and runs when the clock jumps.
    QTest::addRow("spring forward") << at(QDate(2024, 3, 30), 20, 0) << at(QDate(2024, 4, 1), 4, 0)
                                    << QList<QTime>{QTime(3, 0), QTime(2, 30)};
    // 27 October 2024: 03:00 becomes 02:00; 02:30 comes twice that night and runs once.
    QTest::addRow("fall back") << at(QDate(2024, 10, 26), 20, 0) << at(QDate(2024, 10, 28), 4, 0)
                               << QList<QTime>{QTime(2, 30), QTime(2, 30)};
}

void TestScheduleRules::daylightSavingChanges()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, until);
    QFETCH(QList<QTime>, runTimes);
    // If neither the whole span nor the two days after `from` change the UTC offset, the zone has
    // no daylight saving and the case is skipped.
    if (from.offsetFromUtc() == until.offsetFromUtc() && from.addDays(2).offsetFromUtc() == from.offsetFromUtc())
        QSKIP("the time zone Europe/Berlin is not available: no daylight saving change to test");

    FakeClock clock(from);
    // The last start at 08:00 on the first day lies after that day's 02:30, so nothing is missed
    // at the first tick.
    ScheduleRow row = daily(u"02:30"_s, from.addSecs(-3600 * 12), from.addDays(-1).date());
    // With catch-up off, a slot the rules treat as missed yields nothing instead of an offer, so
    // only on-time runs appear.
    row.catchUp = false; // a run that only a catch-up would start is lost
    const QList<Event> events = tickUntil(row, clock, until);
    QList<QTime> times;
    for (const Event& event : events) {
        QCOMPARE(event.action, ScheduleAction::RunNow);
        // Seconds are dropped, since the 20-second ticks land at varying seconds inside the due
        // minute.
        times << QTime(event.at.time().hour(), event.at.time().minute());
    }
    QVERIFY2(times == runTimes, qPrintable(describe(events)));
}

void TestScheduleRules::startUp_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("runNow");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("armLogOff");
    QTest::addColumn<bool>("watchMedia");

    // Mode 2 runs once at start-up when active and is the only kind that does not stay resident.
    QTest::addRow("after log-on") << 2 << true << true << false << false << false;
    QTest::addRow("after log-on, switched off") << 2 << false << false << false << false << false;
    // Mode 6 stays resident and arms the log-off handling only when active; mode 8 likewise
    // watches media only when active.
    QTest::addRow("before log-off") << 6 << true << false << true << true << false;
    QTest::addRow("before log-off, switched off") << 6 << false << false << true << false << false;
    QTest::addRow("medium inserted") << 8 << true << false << true << false << true;
    QTest::addRow("medium inserted, switched off") << 8 << false << false << true << false << false;
    QTest::addRow("daily") << 3 << true << false << true << false << false;
    QTest::addRow("idle") << 1 << true << false << true << false << false;
    QTest::addRow("unknown kind") << 0 << true << false << true << false << false;
}

void TestScheduleRules::startUp()
{
    QFETCH(int, mode);
    QFETCH(bool, active);
    QFETCH(bool, runNow);
    QFETCH(bool, stays);
    QFETCH(bool, armLogOff);
    QFETCH(bool, watchMedia);

    const QDateTime lastWeek = at(Today.addDays(-7), 9, 0);
    // `running` is set to check that start-up clears it; the week-old start is kept for these
    // modes.
    const ScheduleRow row{.mode = mode, .active = active, .running = true, .lastStartedAt = lastWeek};
    const StartUpDecision decision = decideStartUp(row, at(Today, 8, 0));
    QCOMPARE(decision.runNow, runNow);
    QCOMPARE(decision.stayResident, stays);
    QCOMPARE(decision.armLogOff, armLogOff);
    QCOMPARE(decision.watchMedia, watchMedia);
    QCOMPARE(decision.row.lastStartedAt, lastWeek);
    QVERIFY(!decision.row.running); // a mark left by an ended instance would block the definition for ever
}

void TestScheduleRules::intervalAndIdleCountFromTheirStart()
{
    // An interval definition counts from the start of the instance: the first run one interval later.
    const QDateTime start = at(Today, 8, 0);
    FakeClock clock(start);
    // Start-up replaces the interval's three-day-old start with the instance start. With 30-second
    // ticks, 09:00:00 is exactly 3600 seconds and does not fire, so runs come at 09:00:30 and,
    // counted from there, 10:01:00.
    ScheduleRow hourly = decideStartUp(interval(60, at(Today.addDays(-3), 8, 0)), start).row;
    QCOMPARE(hourly.lastStartedAt, start);
    const QList<Event> events = tickUntil(hourly, clock, at(Today, 10, 2), 30);
    const QList<Event> expected{{at(Today, 9, 0, 30), ScheduleAction::RunNow},
                                {at(Today, 10, 1, 0), ScheduleAction::RunNow}};
    QVERIFY2(events == expected, qPrintable(describe(events)));

    // An idle run that lasted 15 minutes: the next one 10 minutes after its end, not at once.
    const QDateTime ended = at(Today, 12, 15);
    // afterGuardedRun clears `running` and moves lastStartedAt to the run's end, so idleness is
    // counted from 12:15.
    const ScheduleRow afterRun = afterGuardedRun(idle(10, at(Today, 11, 0), true), ended);
    QVERIFY(!afterRun.running);
    QCOMPARE(afterRun.lastStartedAt, ended);
    const std::optional<qint64> idleAnHour(3600 * 1000);
    // Even with an hour of idle time, 9 minutes after the end is too early and 10 minutes fires.
    QCOMPARE(decideTick(afterRun, {.now = ended.addSecs(9 * 60), .idleMilliseconds = idleAnHour}).action,
             ScheduleAction::Nothing);
    QCOMPARE(decideTick(afterRun, {.now = ended.addSecs(10 * 60), .idleMilliseconds = idleAnHour}).action,
             ScheduleAction::RunNow);
}

// The stored date 0 reads as "never", and "never" is stored as the date 0.
void TestScheduleRules::tableRowRoundTrip()
{
    Recordset table;
    appendAutoBackupColumns(table);
    table.addNew();
    table.setField(AutoBackupColumn::Modus, 3);
    table.setField(AutoBackupColumn::Uhrzeit, u"07:00"_s);
    table.setField(AutoBackupColumn::bActive, true);
    // This stored date is the date 0 of the table, which must read back as an invalid
    // lastStartedAt.
    table.setField(AutoBackupColumn::LastStartedAt, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    table.setField(AutoBackupColumn::dExecutionDay, at(Today, 0, 0));

    ScheduleRow row = readScheduleRow(table);
    QVERIFY(!row.lastStartedAt.isValid());
    QCOMPARE(row.executionDay, Today);
    QVERIFY(!row.catchUpDay.isValid());

    // 07:00:02 on the day after executionDay is within the due minute, so the run starts.
    const ScheduleDecision decision = decideTick(row, {.now = at(Today.addDays(1), 7, 0, 2)});
    QCOMPARE(decision.action, ScheduleAction::RunNow);
    writeScheduleRow(table, decision.row);
    QCOMPARE(table.field(AutoBackupColumn::LastStartedAt).toDateTime(), at(Today.addDays(1), 7, 0, 2));
    // executionDay is written as a date-time at midnight of that day.
    QCOMPARE(table.field(AutoBackupColumn::dExecutionDay).toDateTime(), at(Today.addDays(1), 0, 0));
    // The never-set catchUpDay is written back as the date 0 value.
    QCOMPARE(table.field(AutoBackupColumn::dNachholenDay).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Reading the written row gives back exactly the decided row.
    QCOMPARE(readScheduleRow(table), decision.row);
}

// A hand-written main so the zone is set before QCoreApplication starts and before any local time
// is read.
int main(int argc, char** argv)
{
    // The daylight saving cases need a zone that has them.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library reread TZ, since it was changed after the process started.
    tzset();
    QCoreApplication app(argc, argv);
    TestScheduleRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_schedulerules.moc"
