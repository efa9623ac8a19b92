#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Trigger kinds of an automatic-backup definition (the Modus column).
enum class TriggerKind {
    Idle = 1,
    AfterLogOn = 2,
    Daily = 3,
    Weekly = 4,
    Interval = 5,
    BeforeLogOff = 6,
    Monthly = 7,
    MediumInserted = 8,
};

// The columns of one definition that the schedule rules read and change. A date or time that is not valid
// means "never".
struct ScheduleRow {
    int mode = 0;            // TriggerKind as stored; other values never fire
    bool active = true;      // bActive
    bool catchUp = true;     // Nachholen: offer a run whose time was missed
    QString timeOfDay;       // Uhrzeit, "hh:mm", for the daily, weekly and monthly kinds
    int weekday = 0;         // Wochentag, 1 = Monday ... 7 = Sunday
    int dayOfMonth = 0;      // iOption1
    int minutes = 0;         // Minuten: the interval, or the idle time
    bool running = false;    // bWhileWorking: a run of this definition is in progress
    QDateTime lastStartedAt; // LastStartedAt: last start or offer
    QDate executionDay;      // dExecutionDay: last run at the scheduled time
    QDate catchUpDay;        // dNachholenDay: last catch-up run or offer

    bool operator==(const ScheduleRow&) const = default;
};

enum class ScheduleAction {
    Nothing,
    RunNow,       // start the job now (it is queued when another run is in progress)
    OfferCatchUp, // add the definition to the catch-up window
};

// What one tick does with one definition: the row to store before acting, and whether the whole table is
// written to the file afterwards.
struct ScheduleDecision {
    ScheduleAction action = ScheduleAction::Nothing;
    ScheduleRow row;
    bool saveTable = false;
    bool startIdleMonitor = false; // an idle definition met before the idle time is known
};

struct TickInput {
    QDateTime now;
    bool serviceMode = false;               // catch-ups run at once instead of being offered
    std::optional<qint64> idleMilliseconds; // time since the user's last key or button press; empty until known
};

// The rule of the one-second tick for one definition. Inactive definitions, and the kinds fired elsewhere
// (after log-on, before log-off, medium inserted), give Nothing with the row unchanged.
ScheduleDecision decideTick(const ScheduleRow& row, const TickInput& input);

// The row after a run of an idle or medium definition ended: no longer running, started at `now`.
ScheduleRow afterGuardedRun(ScheduleRow row, const QDateTime& now);

// What the start of the background instance does with one definition.
struct StartUpDecision {
    bool runNow = false;       // an active after-log-on definition
    bool stayResident = false; // the instance has something left to wait for
    bool armLogOff = false;    // hold back the end of the session for the before-log-off runs
    bool watchMedia = false;   // watch for inserted media
    ScheduleRow row;
};

StartUpDecision decideStartUp(const ScheduleRow& row, const QDateTime& now);
