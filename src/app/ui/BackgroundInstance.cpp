/*
 * Runs the background instance. The constructor builds the context on either the widgets UI or a
 * console UI; with widgets it also makes the run windows, tray icon, silent run display and
 * catch-up window, and wires the tray's signals to its slots. run() takes a per-session lock file
 * and runs the start-up pass. When the instance stays, it creates the triggers, the command server
 * and the scheduler tick, then spins its own event loop until stopServing quits it. Jobs from the
 * pass, the tick, the triggers and the catch-up window all go through runLocked. m_quitRequested
 * is the shared stop flag, read by the pass, by runLocked and by the wait for the message window.
 */
#include "app/ui/BackgroundInstance.h"

#include "app/ui/BackgroundTriggers.h"
#include "app/ui/JobRunLock.h"
#include "app/ui/RunWindows.h"
#include "app/ui/SilentRunDisplay.h"
#include "app/ui/SilentRunWindow.h"
#include "engine/BackupRun.h"
#include "engine/LogMailer.h"
#include "engine/ShowMessage.h"
#include "notify/ui/MessageWindow.h"
#include "notify/ui/TrayIcon.h"
#include "platform/LogonRegistration.h"
#include "platform/SessionControl.h"
#include "platform/SleepWatcher.h"
#include "platform/TerminationSignals.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoBackupStartUpPass.h"
#include "scheduler/CommandServer.h"
#include "scheduler/DefinitionById.h"
#include "scheduler/SchedulerTick.h"
#include "scheduler/SilentBackupChannel.h"
#include "scheduler/ui/AutoBackupListDialog.h"
#include "scheduler/ui/CatchUpWindow.h"
#include "store/Recordset.h"
#include "store/Translator.h"
#include "store/ui/WidgetsUi.h"
#include "util/ConsoleUi.h"
#include "util/EventYield.h"
#include "util/QvError.h"
#include "util/ui/BringToFront.h"
#include "windows/ProgramWindowChannel.h"

#include <QApplication>
#include <QLocale>
#include <QLockFile>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {
// Only one of the two UIs is made and kept in the owning pointer passed in. m_widgets and
// m_console are declared before m_ctx, so both already exist when this runs inside m_ctx's
// initialiser.
UiPort& chosenUi(std::unique_ptr<WidgetsUi>& widgets, std::unique_ptr<UiPort>& console, bool windows)
{
    if (windows) {
        widgets = std::make_unique<WidgetsUi>();
        return *widgets;
    }
    console = std::make_unique<ConsoleUi>();
    return *console;
}
} // namespace

// Members are initialised in declaration order: m_ctx first, then m_printer, then m_mailer from
// the factory, then m_run, which takes the printer and mailer by reference.
BackgroundInstance::BackgroundInstance(const Clock& clock, RegistryFiles registryFiles, QString programFolder,
                                       const MailerFactory& mailer, bool windows)
    : m_ctx(std::make_unique<AppContext>(chosenUi(m_widgets, m_console, windows), clock, std::move(registryFiles),
                                         std::move(programFolder))),
      m_mailer(mailer(*m_ctx)), m_run(std::make_unique<BackupRun>(*m_ctx, m_printer, *m_mailer))
{
    // On the console no windows, tray, display or catch-up window are made; those pointers stay
    // null, and the code that can run without a display checks them.
    if (!m_widgets)
        return;
    m_widgets->setTranslator(m_ctx->translator);
    // The windows made here (the message window, the tray menu) are made in the user's language.
    loadLanguageSetting(m_ctx->registry, m_ctx->translator, QLocale::system());
    m_runWindows = std::make_unique<RunWindows>(*m_ctx, *m_widgets, *m_run);
    // The default visibility test; setMessageWindowVisible can replace it, and on the console it
    // stays unset unless set from outside.
    m_messageWindowVisible = [this] { return m_runWindows->messageWindow().isVisible(); };
    // The lambda reads m_tray only when a message comes, so it may be installed before the tray is
    // made below. Each message goes to the message window, then to the optional sink.
    m_widgets->setRunMessageSink([this](const RunMessage& message) {
        m_runWindows->addMessage(message);
        if (m_messageSink)
            m_messageSink(message);
        if (message.buttons & vb::EndOfRunMessage) {
            const RunState& run = m_ctx->run;
            // The run counts as failed on any of the three: for example runSucceeded true,
            // backupErrors 0 and failedFiles 1 still gives a failure notification.
            m_tray->notifyRunEnded(message.text, !run.runSucceeded || run.backupErrors > 0 || run.failedFiles > 0);
        }
    });
    m_tray = std::make_unique<TrayIcon>(*m_ctx);
    // Removed again in the destructor, while the tray still exists.
    m_widgets->addProgressView(m_tray.get());
    m_display = std::make_unique<SilentRunDisplay>(*m_ctx, *m_run, *m_widgets, m_tray.get());
    connect(m_tray.get(), &TrayIcon::leftClicked, this, &BackgroundInstance::trayLeftClicked);
    connect(m_tray.get(), &TrayIcon::doubleClicked, this, &BackgroundInstance::trayDoubleClicked);
    connect(m_tray.get(), &TrayIcon::openRequested, this, &BackgroundInstance::openProgramWindow);
    connect(m_tray.get(), &TrayIcon::quitRequested, this, &BackgroundInstance::quitFromMenu);
    connect(m_tray.get(), &TrayIcon::notificationClicked, this, &BackgroundInstance::messageWindowRequested);
    // The tray's notification click is forwarded as this signal, and the signal opens the message
    // window.
    connect(this, &BackgroundInstance::messageWindowRequested, this, [this] { m_runWindows->showMessageWindow(); });
    // Jobs chosen in the catch-up window go through runJob, so they honour the quit flag and the
    // job lock.
    m_catchUp = std::make_unique<CatchUpWindow>(*m_ctx, [this](const QString& jobFile) { runJob(jobFile); });
    connect(m_catchUp.get(), &CatchUpWindow::planRequested, this, &BackgroundInstance::openAutoBackupList);
}

BackgroundInstance::~BackgroundInstance()
{
    // The destructor body runs before any member is destroyed, so the tray is still alive when it
    // is unregistered from the widgets.
    if (m_widgets)
        m_widgets->removeProgressView(m_tray.get());
}

int BackgroundInstance::run()
{
    // One background instance per user and session: a second one leaves the first alone.
    QLockFile lock(SilentBackupChannel::lockFilePath());
    lock.setStaleLockTime(0); // only the holder's end makes it stale
    // Only a lock held by another process ends the start quietly with 0; any other lock error does
    // not stop it. The QLockFile lives for all of run(), so the lock is held until the instance
    // ends.
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError)
        return 0;

    // The instance has no main window, so closing the message window or a dialog must not end the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    // The end of the session or a service manager's stop: the run in progress is cancelled and the instance
    // ends in order (its automatic start stays registered).
    m_termination = std::make_unique<TerminationSignals>([this](int) { stopServing(); });
    showTrayIcon();
    // The pass starts the log-on definitions through runJob and polls m_quitRequested so it can
    // stop early.
    const StartUpPassResult start = runStartUpPass(
        *m_ctx, [this](const QString& jobFile) { runJob(jobFile); }, [this] { return m_quitRequested; });
    // run() checks m_quitRequested before entering m_loop, so a stop during the pass ends the
    // instance without serving. Without a stop, an instance that need not stay first waits for the
    // user to close the message window.
    if (start.stayResident && !m_quitRequested) {
        createTriggers();
        m_triggers->start(start.watchMedia, start.armLogOff);
        m_server = std::make_unique<CommandServer>(*m_ctx);
        // After the server reloads the definitions, the triggers are started again with what the
        // new definitions want.
        connect(m_server.get(), &CommandServer::definitionsReloaded, this, &BackgroundInstance::refreshTriggers);
        // A channel that cannot be opened only logs a warning; the instance keeps running its
        // schedule without commands.
        if (!m_server->listen(SilentBackupChannel::serverName()))
            qWarning("qvsafe: the command channel %s cannot be opened", qPrintable(SilentBackupChannel::serverName()));
        // The scheduler is started after createTriggers because its idle hook and the resume
        // connection use m_triggers.
        startScheduler();
        m_loop.exec();
        // The tick stops once the loop has returned, so it starts no more runs while the instance
        // ends.
        m_tick->stop();
    } else if (!m_quitRequested) {
        waitForMessageWindow();
    }
    endInstance();
    return 0;
}

void BackgroundInstance::showTrayIcon()
{
    if (!m_tray)
        return;
    // Without a tray the instance still runs; only the icon and its menu are missing.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    else
        qWarning("qvsafe: the desktop has no system tray; automatic backups run without the tray icon");
}

void BackgroundInstance::startScheduler()
{
    m_tick = std::make_unique<SchedulerTick>(
        *m_ctx, SchedulerHooks{.runJob = [this](const QString& jobFile) { runJob(jobFile); },
                               .offerCatchUps = [this](const QList<int>& ids) { offerCatchUps(ids); },
                               .idleMilliseconds = [this] { return m_triggers->idleMilliseconds(); },
                               .startIdleMonitor = [] {}, // the idle source is asked when needed
                               .reloaded = [this] { refreshTriggers(); }});
    // A resume from suspend reaches the tick through the triggers' sleep watcher.
    connect(m_triggers.get(), &BackgroundTriggers::resumed, this, [this] { m_tick->resumed(); });
    m_tick->start();
}

void BackgroundInstance::createTriggers()
{
    // Without run windows this returns null, so the log-off hooks below also work on the console.
    const auto messageWindow = [this]() -> MessageWindow* {
        return m_runWindows ? &m_runWindows->messageWindow() : nullptr;
    };
    BackgroundTriggerHooks hooks{
        .media = {.runJob = [this](const QString& jobFile) { runJob(jobFile); },
                  .runOpenedJob = [this](const QString& jobFile) { runOpenedJob(jobFile); }},
        .logOff = {.runJob = [this](const QString& jobFile) { runJob(jobFile); },
                   .messageWindowShown = [this] { return m_messageWindowVisible && m_messageWindowVisible(); },
                   .resetWarnings =
                       [messageWindow] {
                           if (MessageWindow* window = messageWindow())
                               window->resetWarnings();
                       },
                   .warningCount =
                       [messageWindow] {
                           MessageWindow* window = messageWindow();
                           // Without a message window the warning count is 0.
                           return window ? window->warningCount() : 0;
                       },
                   .waitForMessageWindowClosed = [this] { waitForMessageWindow(); }}};
    // TriggerSources::system builds the desktop, mount and login-manager sources from this
    // context.
    m_triggers = std::make_unique<BackgroundTriggers>(*m_ctx, std::move(hooks), TriggerSources::system(*m_ctx));
    // The log-off pass ended the session: the instance ends with it.
    connect(m_triggers.get(), &BackgroundTriggers::sessionEnding, this, &BackgroundInstance::stopServing);
}

void BackgroundInstance::refreshTriggers()
{
    // The wishes are computed again from the definitions in memory, which may turn media watching
    // or the log-off hold off.
    const StartUpPassResult wanted = triggersWanted(*m_ctx);
    m_triggers->start(wanted.watchMedia, wanted.armLogOff);
}

// Without a display nobody could answer the catch-up window: the missed runs run at once, as in service mode.
void BackgroundInstance::offerCatchUps(const QList<int>& ids)
{
    // With a display the user chooses in the catch-up window; otherwise every id is run at once.
    if (m_catchUp) {
        m_catchUp->offer(ids);
        return;
    }
    for (const int id : ids) {
        // An id with no definition any more is skipped.
        if (const auto row = definitionById(*m_ctx, id))
            runJob(row->field(AutoBackupColumn::File).toString());
    }
}

void BackgroundInstance::openAutoBackupList()
{
    // The catch-up window is passed in and is null on the console.
    showAutoBackupList(*m_ctx, m_catchUp.get());
}

void BackgroundInstance::runOpenedJob(const QString& jobFile)
{
    // An empty fileToOpen makes the run use the job already open in memory, while the lock is
    // still taken on jobFile.
    runLocked(jobFile, QString());
}

void BackgroundInstance::runJob(const QString& jobFile)
{
    runLocked(jobFile, jobFile);
}

void BackgroundInstance::runLocked(const QString& jobFile, const QString& fileToOpen)
{
    // Once a quit is requested no new run begins.
    if (m_quitRequested)
        return;
    try {
        runLockedJob(*m_ctx, jobFile, [&] {
            // With a display the run goes through the silent run display and its progress window;
            // on the console it goes straight to BackupRun.
            if (m_display)
                m_display->runJob(fileToOpen);
            else
                m_run->makeBackupNow(fileToOpen);
            return 0;
        });
    } catch (const QvError& error) {
        // A QvError from taking the lock or from the run is shown as a backup-run error instead of
        // leaving the slot.
        showWorkError(*m_ctx, FailedWork::BackupRun, error.number(), error.description());
    }
}

void BackgroundInstance::trayLeftClicked()
{
    // A left click only brings the progress window forward while a backup runs; otherwise it does
    // nothing.
    if (SilentRunWindow* window = m_display->window(); window && m_ctx->run.backupRunning)
        bringToFront(window);
}

void BackgroundInstance::trayDoubleClicked()
{
    SilentRunWindow* window = m_display->window();
    // Any other case opens the program window: no run, no progress window, or a progress window
    // that is already fully visible.
    if (window && m_ctx->run.backupRunning && window->visibilityTest() != SilentRunWindow::FullyVisible)
        bringToFront(window);
    else
        openProgramWindow();
}

void BackgroundInstance::openProgramWindow()
{
    // The interactive program is a process of its own: an open one comes forward, else one is started.
    ProgramWindowChannel::openProgramWindow(QCoreApplication::applicationFilePath());
}

void BackgroundInstance::quitFromMenu()
{
    AppContext& ctx = *m_ctx;
    // A system-modal Yes/No warning; any answer but Yes keeps the instance running.
    const int answer = ctx.ui.messageBox(
        ctx.tr(
            u"Warnung: Wenn Sie %Productname% beenden, kann die Ausführung der automatischen Datensicherungen nicht mehr gewährleistet werden! Möchten Sie wirklich beenden?"_s),
        vb::YesNo | vb::Critical | vb::SystemModal, ctx.tr(u"Warnung"_s));
    if (answer != vb::Yes)
        return;
    // Quitting from the menu removes the log-on registrations, unlike a termination signal, which
    // keeps them.
    LogonRegistration::removeAll(ctx.programTitle);
    stopServing();
}

void BackgroundInstance::stopServing()
{
    // The flag is set first so that runLocked, the start-up pass and waitForMessageWindow all see
    // the stop.
    m_quitRequested = true;
    // A run in progress stops at its next check; the instance ends when it has.
    if (m_ctx->run.backupRunning)
        m_run->cancelBackup();
    m_loop.quit();
}

void BackgroundInstance::waitForMessageWindow()
{
    // Events keep being processed while waiting. The wait ends on a quit, when the window closes,
    // or at once when no visibility test is set.
    EventYield::waitWhile([this] { return !m_quitRequested && m_messageWindowVisible && m_messageWindowVisible(); });
}

void BackgroundInstance::endInstance()
{
    // The command server goes first, so no more commands are taken while the instance ends; the
    // other parts live until the destructor.
    m_server.reset();
    if (m_tray)
        m_tray->remove();
}
