#pragma once

#include "engine/AppContext.h"
#include "engine/ui/QPrinterLogPrinter.h"
#include "platform/SessionControl.h"
#include "store/ui/WidgetsUi.h"
#include "windows/ProgramWindowServer.h"

#include <QEventLoop>
#include <functional>
#include <memory>

class BackupRun;
class RunWindows;
class LogMailer;
class MainWindow;
struct StartOutcome;

// The interactive program: the widgets' UI port, the program's context on it, and the main window (or the
// easy-mode window) for as long as the user works with them. The first interactive instance of the session
// brings its window forward when the background instance is asked to open the program.
class InteractiveApp {
public:
    using MailerFactory = std::function<std::unique_ptr<LogMailer>(AppContext&)>;

    InteractiveApp(const Clock& clock, RegistryFiles registryFiles, QString programFolder, const MailerFactory& mailer);
    ~InteractiveApp();

    AppContext& context() { return m_ctx; }
    MainWindow* mainWindow() const { return m_main.get(); }

    // Shows the windows the start decided on (the main window, the easy-mode window, the item editor of "/add")
    // and works until the program ends. Answers the exit code.
    int run(const StartOutcome& outcome);
    // The windows were closed for a change of language: the program starts again with restartCommandLine().
    bool restartRequested() const { return m_restart; }
    // The job that was open, in the main window where the language was chosen.
    QString restartCommandLine() const;

private:
    // Brings the visible main or easy-mode window (or the dialog open over it) to the front; false when the
    // program shows neither.
    bool bringWindowForward();

    WidgetsUi m_ui;
    AppContext m_ctx;
    QPrinterLogPrinter m_printer;
    std::unique_ptr<LogMailer> m_mailer;
    std::unique_ptr<BackupRun> m_run;
    std::unique_ptr<RunWindows> m_runWindows;
    QString m_runWindowsLanguage; // the language the run windows were made in
    LogindSessionControl m_session;
    std::unique_ptr<MainWindow> m_main;
    QEventLoop m_loop;
    bool m_restart = false;
    ProgramWindowServer m_windowServer{[this] { return bringWindowForward(); }};
};
