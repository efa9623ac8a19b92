#pragma once

#include "engine/ui/QPrinterLogPrinter.h"
#include "engine/AppContext.h"
#include "util/ConsoleUi.h"
#include "store/ui/WidgetsUi.h"

#include <functional>
#include <memory>

class BackupRun;
class LogMailer;
class RunWindows;
class SilentRunDisplay;

// The one-shot run ("/start") in a graphical session: the run shows the small progress window, its questions
// are boxes and its messages go to the message window (and, as in the console run, to standard error). A run
// without problems ends on its own; when the message window is open at the end, the process waits until the
// user closes it.
class WindowedOneShot {
public:
    using MailerFactory = std::function<std::unique_ptr<LogMailer>(AppContext&)>;

    WindowedOneShot(const Clock& clock, RegistryFiles registryFiles, QString programFolder,
                    const MailerFactory& mailer);
    ~WindowedOneShot();

    // The context the start runs on before run().
    AppContext& context() { return m_ctx; }
    RunWindows& runWindows() { return *m_runWindows; }

    // Runs the job and answers the exit code of the run (0, 1 or 2).
    int run(const QString& jobFile);

private:
    void addMessage(const RunMessage& message);

    WidgetsUi m_ui;
    ConsoleUi m_console;
    AppContext m_ctx;
    QPrinterLogPrinter m_printer;
    std::unique_ptr<LogMailer> m_mailer;
    std::unique_ptr<BackupRun> m_run;
    std::unique_ptr<RunWindows> m_runWindows;
    std::unique_ptr<SilentRunDisplay> m_display;
    bool m_messagesBeforeEnd = false; // the run reported more than its end
};
