/*
 * Connects the background instance to outside events. The constructor wires the sleep watcher's
 * resume, a one-second retry timer for queued media and the session manager's commit-data request;
 * start() makes the mount and shutdown watchers from the sources when they are needed. Media
 * mounted where removable media go are queued on the medium pass and run at once, and the timer
 * retries while some stay pending. A log-off or shutdown request runs the log-off pass, one at a
 * time; when the session is to end, the triggers stop holding it and emit sessionEnding.
 */
#include "app/ui/BackgroundTriggers.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "platform/IdleTime.h"
#include "platform/MountWatcher.h"
#include "platform/SessionControl.h"
#include "platform/ShutdownWatcher.h"
#include "platform/SleepWatcher.h"
#include "util/QvError.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSessionManager>

using namespace Qt::StringLiterals;

TriggerSources TriggerSources::system(AppContext& ctx)
{
    TriggerSources sources;
    sources.idleTime = createIdleTime;
    sources.mountWatcher = [] { return std::make_unique<MountInfoWatcher>(); };
    // The lambda keeps ctx by reference, so the sources must not outlive the context.
    sources.shutdownWatcher = [&ctx] {
        return std::make_unique<LogindShutdownWatcher>(ctx.programTitle,
                                                       ctx.tr(u"Automatische Datensicherungen vor dem Abmelden"_s));
    };
    sources.sleepWatcher = std::make_unique<LogindSleepWatcher>();
    sources.sessionControl = std::make_unique<LogindSessionControl>();
    return sources;
}

BackgroundTriggers::BackgroundTriggers(AppContext& ctx, BackgroundTriggerHooks hooks, TriggerSources sources)
    : m_ctx(ctx), m_hooks(std::move(hooks)), m_sources(std::move(sources)), m_mediumPass(ctx, m_hooks.media)
{
    if (m_sources.sleepWatcher)
        connect(m_sources.sleepWatcher.get(), &SleepWatcher::resumed, this, &BackgroundTriggers::resumed);
    // The timer runs only while media are pending; runPendingMedia starts and stops it.
    m_pendingMediaTimer.setInterval(1000);
    connect(&m_pendingMediaTimer, &QTimer::timeout, this, &BackgroundTriggers::runPendingMedia);
#ifndef QT_NO_SESSIONMANAGER
    // A direct connection, so cancel() is called inside the commit-data request, before the
    // session manager gets its answer.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &BackgroundTriggers::commitDataRequested,
                Qt::DirectConnection);
#endif
}

BackgroundTriggers::~BackgroundTriggers() = default;

void BackgroundTriggers::start(bool watchMedia, bool armLogOff)
{
    // The watcher is made once. A later start with watchMedia true keeps it; one with false drops
    // it.
    if (watchMedia && !m_mountWatcher && m_sources.mountWatcher) {
        m_mountWatcher = m_sources.mountWatcher();
        connect(m_mountWatcher.get(), &MountWatcher::mounted, this, &BackgroundTriggers::mediaMounted);
    } else if (!watchMedia) {
        m_mountWatcher.reset();
    }
    m_logOffArmed = armLogOff;
    // The shutdown watcher is kept once made; disarming only calls hold(false).
    if (armLogOff && !m_shutdownWatcher && m_sources.shutdownWatcher) {
        m_shutdownWatcher = m_sources.shutdownWatcher();
        connect(m_shutdownWatcher.get(), &ShutdownWatcher::shuttingDown, this, [this] {
            sessionEndRequested({SessionEndKind::PowerOff, false});
        });
    }
    if (m_shutdownWatcher)
        m_shutdownWatcher->hold(armLogOff);
}

std::optional<qint64> BackgroundTriggers::idleMilliseconds()
{
    if (!m_idleTime && m_sources.idleTime)
        m_idleTime = m_sources.idleTime();
    // Empty when there is no idle source, or when the source itself cannot tell.
    return m_idleTime ? m_idleTime->idleMilliseconds() : std::nullopt;
}

void BackgroundTriggers::mediaMounted(const QStringList& mountPoints)
{
    const MountTable mounts = m_ctx.mounts();
    for (const QString& point : mountPoints) {
        // Only where removable media are mounted: a container's or a service's mount is no medium.
        if (m_ctx.media.rootOf(point) == point)
            m_mediumPass.queue({point, mounts.label(point)});
    }
    // Media run straight away; those that cannot run yet stay pending for the timer.
    runPendingMedia();
}

void BackgroundTriggers::runPendingMedia()
{
    try {
        m_mediumPass.runPending();
    } catch (const QvError& error) {
        // After an error the pending state is still checked, so queued media keep being retried.
        showWorkError(m_ctx, FailedWork::MediumInserted, error.number(), error.description());
    }
    if (m_mediumPass.hasPending())
        m_pendingMediaTimer.start();
    else
        m_pendingMediaTimer.stop();
}

void BackgroundTriggers::commitDataRequested(QSessionManager& manager)
{
#ifndef QT_NO_SESSIONMANAGER
    if (!m_logOffArmed)
        return;
    // Refusing needs the session manager's leave to interact; without it the session ends anyway, and the runs
    // get what time is left.
    const bool refused = manager.allowsInteraction();
    // The session end is cancelled only when interaction is allowed; refused is passed on to the
    // pass.
    if (refused)
        manager.cancel();
    // The runs start once the session manager has the answer.
    QTimer::singleShot(0, this, [this, refused] { sessionEndRequested({SessionEndKind::LogOff, refused}); });
#else
    Q_UNUSED(manager);
#endif
}

void BackgroundTriggers::sessionEndRequested(const SessionEndRequest& request)
{
    // The guard against re-entry: a shutdown signal that comes during a running log-off pass is
    // ignored.
    if (!m_logOffArmed || m_logOffPassRunning || !m_sources.sessionControl)
        return;
    m_logOffPassRunning = true;
    // The running flag is reset on every return from here.
    const auto done = qScopeGuard([this] { m_logOffPassRunning = false; });
    // A failed pass leaves the outcome at SessionStays, so the triggers stay armed for the next
    // request.
    LogOffOutcome outcome = LogOffOutcome::SessionStays;
    try {
        outcome = runLogOffPass(m_ctx, request, m_hooks.logOff, *m_sources.sessionControl);
    } catch (const QvError& error) {
        showWorkError(m_ctx, FailedWork::BeforeLogOff, error.number(), error.description());
    }
    if (outcome == LogOffOutcome::SessionStays)
        return;
    // Disarmed, so a further request in the ending session does not run the pass again.
    m_logOffArmed = false;
    if (m_shutdownWatcher)
        m_shutdownWatcher->hold(false);
    emit sessionEnding();
}
