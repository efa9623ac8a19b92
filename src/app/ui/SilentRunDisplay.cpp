/*
 * Opens the progress window and starts the tray animation around the run that a request starts,
 * and removes both when makeBackupNow returns; a request during a run only queues the job.
 */
#include "app/ui/SilentRunDisplay.h"

#include "app/ui/SilentRunWindow.h"
#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "notify/ui/TrayIcon.h"
#include "store/ui/WidgetsUi.h"

#include <QScopeGuard>

SilentRunDisplay::SilentRunDisplay(AppContext& ctx, BackupRun& run, WidgetsUi& views, TrayIcon* tray)
    : m_ctx(ctx), m_run(run), m_views(views), m_tray(tray)
{
}

SilentRunDisplay::~SilentRunDisplay()
{
    if (m_window)
        m_views.removeProgressView(m_window.get());
}

void SilentRunDisplay::runJob(const QString& jobFile)
{
    if (m_ctx.run.backupRunning) {
        m_run.makeBackupNow(jobFile); // queued behind the run in progress
        return;
    }
    begin();
    // The guard closes the window and stops the animation even when the run throws.
    const auto ending = qScopeGuard([this] { end(); });
    m_run.makeBackupNow(jobFile);
}

void SilentRunDisplay::begin()
{
    m_window = std::make_unique<SilentRunWindow>(m_ctx, [this] { m_run.cancelBackup(); });
    m_views.addProgressView(m_window.get());
    // A service started with "/silent" runs without anybody to see the window.
    if (!(m_ctx.serviceMode && m_ctx.run.silentSwitch)) {
        m_window->placeBottomRight();
        m_window->show();
    }
    if (m_tray)
        m_tray->startAnimation();
}

void SilentRunDisplay::end()
{
    if (m_tray)
        m_tray->stopAnimation();
    // Unregistered before the window is freed, so the UI port holds no dangling view.
    m_views.removeProgressView(m_window.get());
    m_window.reset();
}
