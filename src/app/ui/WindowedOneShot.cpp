#include "app/ui/WindowedOneShot.h"

#include "app/ui/RunWindows.h"
#include "app/ui/SilentRunDisplay.h"
#include "engine/BackupRun.h"
#include "engine/LogMailer.h"
#include "engine/ShowMessage.h"
#include "notify/ui/MessageWindow.h"
#include "platform/TerminationSignals.h"
#include "store/Translator.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

WindowedOneShot::WindowedOneShot(const Clock& clock, RegistryFiles registryFiles, QString programFolder,
                                 const MailerFactory& mailer)
    : m_ctx(m_ui, clock, std::move(registryFiles), std::move(programFolder)), m_mailer(mailer(m_ctx)),
      m_run(std::make_unique<BackupRun>(m_ctx, m_printer, *m_mailer))
{
    m_ui.setTranslator(m_ctx.translator);
    // The windows made here (the message window, the tray menu) are made in the user's language.
    loadLanguageSetting(m_ctx.registry, m_ctx.translator, QLocale::system());
    m_runWindows = std::make_unique<RunWindows>(m_ctx, m_ui, *m_run);
    m_ui.setRunMessageSink([this](const RunMessage& message) { addMessage(message); });
    m_display = std::make_unique<SilentRunDisplay>(m_ctx, *m_run, m_ui, nullptr);
    // The process ends when the run and the message window are done, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
}

WindowedOneShot::~WindowedOneShot() = default;

void WindowedOneShot::addMessage(const RunMessage& message)
{
    m_console.addRunMessage(message);
    const bool endOfRun = message.buttons & vb::EndOfRunMessage;
    // The end of a run without problems alone would open the message window and keep the process waiting
    // for a click.
    if (endOfRun && !m_messagesBeforeEnd && m_run->exitCode() == 0)
        return;
    if (!endOfRun)
        m_messagesBeforeEnd = true;
    m_runWindows->addMessage(message);
}

int WindowedOneShot::run(const QString& jobFile)
{
    m_messagesBeforeEnd = false;
    const TerminationSignals termination([this](int) { m_run->cancelWithoutQuestion(); });
    int exitCode = 1;
    try {
        m_display->runJob(jobFile);
        exitCode = m_run->exitCode();
    } catch (const QvError& error) {
        showWorkError(m_ctx, FailedWork::BackupRun, error.number(), error.description());
    }
    MessageWindow& messages = m_runWindows->messageWindow();
    EventYield::waitWhile([&messages] { return messages.isVisible(); });
    return exitCode;
}
