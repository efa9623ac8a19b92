#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class Recordset;

// What the tick needs from the instance that owns it.
struct SchedulerHooks {
    // Starts a job and returns when it ended, or at once when it was queued behind a run in progress.
    std::function<void(const QString& jobFile)> runJob;
    // The definitions (by Id) whose scheduled time was missed, to be offered in one window.
    std::function<void(const QList<int>& ids)> offerCatchUps;
    // Milliseconds since the user's last key or button press; empty while no idle source runs.
    std::function<std::optional<qint64>()> idleMilliseconds;
    // Asked once an idle definition is met while the idle time is not known.
    std::function<void()> startIdleMonitor;
    // The definitions were taken over from the file after another instance changed them.
    std::function<void()> reloaded;
};

// The once-a-second work of the background instance over ctx.autoBackups: every 12 seconds it compares the
// change stamp and reloads the definitions after another instance changed them; then it applies the schedule
// rules to every definition, stores the changed stamps, writes the definitions file after a daily, weekly or
// monthly start or offer, starts the due jobs and offers the missed ones together.
//
// A run yields to the event loop, and the timer ticks meanwhile: such a tick scans too (the stamps written
// before each run keep a definition from starting twice, and a second run is queued), and a run that ended
// continues the scan at its definition in the table as it is then. While a tick shows a box, later ticks wait.
// An error ends the tick with the message "Fehler bei der Prüfung der Zeitpläne"; the next tick starts afresh.
class SchedulerTick {
public:
    static constexpr int IntervalMs = 1000;

    SchedulerTick(AppContext& ctx, SchedulerHooks hooks);
    ~SchedulerTick();

    // Ticks once a second from now on.
    void start();
    void stop();

    void tick();
    // The machine woke from suspend: the change stamp is compared and the rules applied at once, so that the
    // times passed while it slept are run or offered now (each once, however many days it slept).
    void resumed();

private:
    void checkChangeStamp(const QDateTime& now);
    void scan(const QDateTime& now);
    void scanDefinitions(const QDateTime& now, QList<int>& offers);
    // The user's idle time, asked of the desktop only while an active idle definition exists.
    std::optional<qint64> idleTimeIfWanted() const;
    // Runs a due definition's job; answers a cursor on that definition afterwards (null when it was removed).
    std::unique_ptr<Recordset> runDefinition(int id, const QString& jobFile, bool guarded);

    AppContext& m_ctx;
    SchedulerHooks m_hooks;
    QTimer m_timer;
    QDateTime m_nextStampCheck; // invalid before the first tick
    QDateTime m_lastStamp;
    int m_depth = 0;      // ticks in progress (a tick inside a run of an earlier one counts 2)
    bool m_inRun = false; // the innermost tick is waiting for a run
};
