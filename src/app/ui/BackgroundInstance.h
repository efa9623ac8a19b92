#pragma once

#include "engine/AppContext.h"
#include "engine/ui/QPrinterLogPrinter.h"

#include <QEventLoop>
#include <QObject>
#include <functional>
#include <memory>

class BackgroundTriggers;
class BackupRun;
class CatchUpWindow;
class CommandServer;
class SchedulerTick;
class TerminationSignals;
class RunWindows;
class LogMailer;
class SilentRunDisplay;
class TrayIcon;
class WidgetsUi;
struct RunMessage;

// The background instance ("/silent"): at most one per user and session. It runs the log-on definitions,
// and stays, with its tray icon, the command server and the scheduler's one-second tick, while a definition
// needs it (or in service mode). With a display its questions are boxes, runs show the small progress window,
// the tray icon animates (where the desktop has a tray) and missed runs are offered in the catch-up window;
// without one, messages go to the console and missed runs run at once, as in service mode.
class BackgroundInstance : public QObject {
    Q_OBJECT

public:
    using MailerFactory = std::function<std::unique_ptr<LogMailer>(AppContext&)>;

    BackgroundInstance(const Clock& clock, RegistryFiles registryFiles, QString programFolder,
                       const MailerFactory& mailer, bool windows);
    ~BackgroundInstance() override;

    // The context the start runs on before run().
    AppContext& context() { return *m_ctx; }
    // The widgets' UI port for the dialogs the composition hands in; null without a display.
    WidgetsUi* widgetsUi() const { return m_widgets.get(); }

    // Where the run's messages go besides the message window (tests listen here); the end-of-run message
    // also becomes a desktop notification.
    void setRunMessageSink(std::function<void(const RunMessage&)> sink) { m_messageSink = std::move(sink); }
    // Whether the message window is open: an instance that ends waits until it is closed.
    void setMessageWindowVisible(std::function<bool()> visible) { m_messageWindowVisible = std::move(visible); }

    // After the start: ends at once when another background instance runs; else runs the log-on
    // definitions and, when the instance stays, serves and schedules until it is quit. Answers the exit code.
    int run();

    // The scheduler's tick (null before run() decided to stay): a resume from suspend is passed to it.
    SchedulerTick* schedulerTick() const { return m_tick.get(); }

signals:
    // The desktop notification of a run was clicked: the message window should open.
    void messageWindowRequested();

private slots:
    void openAutoBackupList();

private:
    void runJob(const QString& jobFile);
    // A job opened and changed in memory (a medium's definition that points it at the medium): run as it is.
    void runOpenedJob(const QString& jobFile);
    // Runs fileToOpen (empty: the job open in memory) under the lock of jobFile; an error is shown.
    void runLocked(const QString& jobFile, const QString& fileToOpen);
    void createTriggers();
    // Watches media and holds back the session's end as the definitions in memory ask.
    void refreshTriggers();
    void offerCatchUps(const QList<int>& ids);
    void showTrayIcon();
    void startScheduler();
    void trayDoubleClicked();
    void trayLeftClicked();
    void openProgramWindow();
    void quitFromMenu();
    void stopServing();
    void waitForMessageWindow();
    void endInstance();

    std::unique_ptr<WidgetsUi> m_widgets;
    std::unique_ptr<UiPort> m_console;
    std::unique_ptr<AppContext> m_ctx;
    QPrinterLogPrinter m_printer;
    std::unique_ptr<LogMailer> m_mailer;
    std::unique_ptr<BackupRun> m_run;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<SilentRunDisplay> m_display;
    std::unique_ptr<RunWindows> m_runWindows;
    std::unique_ptr<CommandServer> m_server;
    std::unique_ptr<CatchUpWindow> m_catchUp;
    std::unique_ptr<SchedulerTick> m_tick;
    std::unique_ptr<BackgroundTriggers> m_triggers;
    std::unique_ptr<TerminationSignals> m_termination;
    std::function<void(const RunMessage&)> m_messageSink;
    std::function<bool()> m_messageWindowVisible;
    QEventLoop m_loop;
    bool m_quitRequested = false;
};
