#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppContext;

// What the tick needs from the instance that owns it.
struct SchedulerHooks {
    // Starts a job (queued behind a run in progress) and returns when it ended or was queued.
    std::function<void(const QString& jobFile)> runJob;
    // The definitions (by Id) whose scheduled time was missed, to be offered in one window.
    std::function<void(const QList<int>& ids)> offerCatchUps;
    // Milliseconds since the user's last key or button press; empty while no idle source runs.
    std::function<std::optional<qint64>()> idleMilliseconds;
    // Asked once an idle definition is met while the idle time is not known.
    std::function<void()> startIdleMonitor;
};

// The once-a-second work of the background instance over ctx.autoBackups: every 12 seconds it compares the
// change stamp and reloads the definitions after another instance changed them; then it applies the schedule
// rules to every definition, stores the changed stamps, writes the definitions file after a daily, weekly or
// monthly start or offer, starts the due jobs and offers the missed ones together.
class SchedulerTick {
public:
    SchedulerTick(AppContext& ctx, SchedulerHooks hooks);

    void tick();

private:
    void checkChangeStamp(const QDateTime& now);
    void scan(const QDateTime& now);

    AppContext& m_ctx;
    SchedulerHooks m_hooks;
    QDateTime m_nextStampCheck; // invalid before the first tick
    QDateTime m_lastStamp;
};
