#pragma once

#include <QString>
#include <memory>

class AppContext;
class BackupRun;
class TrayIcon;
class WidgetsUi;
class SilentRunWindow;

// The displays of runs in a process without main window: the small progress window, shown at the bottom
// right for the time of a run and the runs queued behind it, and the animated tray icon.
class SilentRunDisplay {
public:
    // tray may be null (no icon in this process).
    SilentRunDisplay(AppContext& ctx, BackupRun& run, WidgetsUi& views, TrayIcon* tray);
    ~SilentRunDisplay();

    // Runs a job. The request that starts a run opens the window and closes it when the run and the runs
    // queued meanwhile are done; a request while a run is in progress is only queued by the run.
    void runJob(const QString& jobFile);

    // The small progress window while a run is in progress, else null.
    SilentRunWindow* window() const { return m_window.get(); }

private:
    void begin();
    void end();

    AppContext& m_ctx;
    BackupRun& m_run;
    WidgetsUi& m_views;
    TrayIcon* m_tray;
    std::unique_ptr<SilentRunWindow> m_window;
};
