/*
 * Runs the interactive program. The constructor builds the context on the widgets' UI port, the
 * backup run, the run windows and the dialog hooks once. run() then makes a new main window for
 * each pass and blocks in its own event loop until that window ends the program or asks for a
 * restart. The caller reads restartRequested() and may call run() again. The run windows are
 * rebuilt only when the language changed, and the shared options dialog is unloaded after every
 * pass.
 */
#include "app/ui/InteractiveApp.h"

#include "app/StartUp.h"
#include "app/ui/RunWindows.h"
#include "engine/BackupRun.h"
#include "engine/LogMailer.h"
#include "store/Translator.h"
#include "util/ui/BringToFront.h"
#include "windows/ui/BackupOptionsDialog.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/JobChooserDialog.h"
#include "windows/ui/MainWindow.h"

#include <QApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

// The initialisers follow the members' declared order: m_ctx needs m_ui, m_mailer is made from
// m_ctx, and m_run needs the context, the printer and the mailer, so reordering the members in the
// header would hand them unbuilt objects.
InteractiveApp::InteractiveApp(const Clock& clock, RegistryFiles registryFiles, QString programFolder,
                               const MailerFactory& mailer)
    : m_ctx(m_ui, clock, std::move(registryFiles), std::move(programFolder)), m_mailer(mailer(m_ctx)),
      m_run(std::make_unique<BackupRun>(m_ctx, m_printer, *m_mailer))
{
    m_ui.setTranslator(m_ctx.translator);
    // The windows made here (the message window, the tray menu) are made in the user's language.
    loadLanguageSetting(m_ctx.registry, m_ctx.translator, QLocale::system());
    m_ui.setEncryptionPasswordDialog(
        [this] { return BackupOptionsDialog::askFilePassword(m_ctx, m_ui.dialogParent()); });
    m_ui.setJobChooser([this](const QString& jobFolder, bool allowEdit) {
        return JobChooserDialog::choose(m_ctx, m_ui.dialogParent(), jobFolder, allowEdit);
    });
    // Made after the language is loaded, so its windows are in that language; run() compares
    // against m_runWindowsLanguage to rebuild them.
    m_runWindows = std::make_unique<RunWindows>(m_ctx, m_ui, *m_run);
    m_runWindowsLanguage = m_ctx.translator.language();
    m_ui.setRunMessageSink([this](const RunMessage& message) { m_runWindows->addMessage(message); });
    // The program ends when its windows say so, not when the last visible one closes (the main window stays
    // loaded, hidden, behind the easy-mode window).
    QApplication::setQuitOnLastWindowClosed(false);
    m_windowServer.listen(); // another interactive instance may hold the channel
}

InteractiveApp::~InteractiveApp()
{
    BackupOptionsDialog::unloadShared();
}

int InteractiveApp::run(const StartOutcome& outcome)
{
    m_restart = false;
    if (m_ctx.translator.language() != m_runWindowsLanguage) { // a restart for another language
        m_runWindows.reset();
        m_runWindows = std::make_unique<RunWindows>(m_ctx, m_ui, *m_run);
        m_runWindowsLanguage = m_ctx.translator.language();
    }
    m_main = std::make_unique<MainWindow>(m_ctx, *m_run, m_session);
    m_ui.addProgressView(m_main->progressView());
    m_main->setRunWindows(&m_runWindows->messageWindow(), &m_ui);
    QObject::connect(m_main.get(), &MainWindow::programEnded, &m_loop, &QEventLoop::quit);
    // A restart quits the loop too, but first sets the flag that restartRequested() answers.
    QObject::connect(m_main.get(), &MainWindow::restartRequested, &m_loop, [this] {
        m_restart = true;
        m_loop.quit();
    });

    if (outcome.role == StartRole::AddItem) {
        m_main->showWindow();
        m_main->addFromCommandLine(itemToAdd(outcome.commandLine));
    } else if (outcome.easyMode) {
        m_main->showEasyMode();
    } else {
        m_main->showWindow();
    }
    m_loop.exec();

    // Unregistered before the window is freed, so the UI port keeps no pointer to it.
    m_ui.removeProgressView(m_main->progressView());
    BackupOptionsDialog::unloadShared(); // rebuilt in the new language after a restart
    m_main.reset();
    return 0;
}

QString InteractiveApp::restartCommandLine() const
{
    const QString& jobFile = m_ctx.job.fileName;
    // Without a job file the restart opens the editor with "/edit"; else it is the file name in
    // double quotes, e.g. a.job gives "a.job".
    return jobFile.isEmpty() ? u"/edit"_s : u'"' + jobFile + u'"';
}

bool InteractiveApp::bringWindowForward()
{
    if (!m_main)
        return false;
    QWidget* window = nullptr;
    if (EasyModeWindow* easyMode = m_main->easyModeWindow(); easyMode && easyMode->isVisible())
        window = easyMode;
    else if (m_main->isVisible())
        window = m_main.get();
    if (!window)
        return false;
    // A modal dialog open over the window is the one that takes input, so it is raised instead.
    if (QWidget* dialog = QApplication::activeModalWidget())
        window = dialog;
    bringToFront(window);
    return true;
}
