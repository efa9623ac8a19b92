#pragma once

#include "scheduler/LogOffPass.h"
#include "scheduler/MediumInsertedPass.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class IdleTime;
class MountWatcher;
class QSessionManager;
class SessionControl;
class ShutdownWatcher;
class SleepWatcher;

// Where the background instance learns about the user and the machine. Every part is made when first needed.
struct TriggerSources {
    std::function<std::unique_ptr<IdleTime>()> idleTime;
    std::function<std::unique_ptr<MountWatcher>()> mountWatcher;
    std::function<std::unique_ptr<ShutdownWatcher>()> shutdownWatcher;
    std::unique_ptr<SleepWatcher> sleepWatcher;
    std::unique_ptr<SessionControl> sessionControl;

    // The desktop's idle time, the kernel's mount table and the login manager.
    static TriggerSources system(AppContext& ctx);
};

// What the passes need from the instance.
struct BackgroundTriggerHooks {
    MediumPassHooks media;
    LogOffPassHooks logOff;
};

// The outside events of the background instance: the idle time for the tick, new media for the "medium
// inserted" definitions, the end of the session for the "before log-off" definitions, and the resume from
// suspend. A medium counts when it is mounted where removable media go; the session end is held back through the
// session manager (log-off) and the login manager (shutdown).
class BackgroundTriggers : public QObject {
    Q_OBJECT

public:
    BackgroundTriggers(AppContext& ctx, BackgroundTriggerHooks hooks, TriggerSources sources);
    ~BackgroundTriggers() override;

    // Watches media and holds back the end of the session as the definitions ask (the start-up pass's
    // decisions); again after a reload, which may turn either off.
    void start(bool watchMedia, bool armLogOff);
    // Milliseconds since the user's last input; empty when not known. Asks the desktop, at most once per call.
    std::optional<qint64> idleMilliseconds();

signals:
    // The machine woke up from suspend.
    void resumed();
    // The log-off pass ended the session (or the system ends it): the instance ends.
    void sessionEnding();

private:
    void mediaMounted(const QStringList& mountPoints);
    void runPendingMedia();
    void commitDataRequested(QSessionManager& manager);
    void sessionEndRequested(const SessionEndRequest& request);

    AppContext& m_ctx;
    BackgroundTriggerHooks m_hooks;
    TriggerSources m_sources;
    MediumInsertedPass m_mediumPass;
    std::unique_ptr<IdleTime> m_idleTime;
    std::unique_ptr<MountWatcher> m_mountWatcher;
    std::unique_ptr<ShutdownWatcher> m_shutdownWatcher;
    QTimer m_pendingMediaTimer; // media that came during a run wait for its end
    bool m_logOffArmed = false;
    bool m_logOffPassRunning = false;
};
