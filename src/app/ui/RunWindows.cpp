/*
 * Owns the run's message window and plugs the run's dialogs into the widgets' UI port. The
 * constructor sets the password, cancel-copy, drive-full and wait hooks and registers itself as a
 * progress view. The destructor takes every one of them back, so the port never calls into a freed
 * object.
 */
#include "app/ui/RunWindows.h"

#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/ui/CancelBackupDialog.h"
#include "engine/ui/DriveFullDialog.h"
#include "notify/ui/MessageWindow.h"
#include "restore/ui/FilePasswordDialog.h"
#include "store/ui/WidgetsUi.h"
#include "util/ui/BringToFront.h"

#include <QCoreApplication>

RunWindows::RunWindows(AppContext& ctx, WidgetsUi& ui, BackupRun& run)
    : m_ui(ui), m_messages(std::make_unique<MessageWindow>(ctx))
{
    m_messages->setCancelRun([&run] { run.cancelBackup(); });
    m_messages->setStoredFiles(&run.storedFiles());
    ui.setFilePasswordDialog([&ctx, &ui](const QString& file, const QString& question) {
        return FilePasswordDialog::askFilePassword(ctx, ui.dialogParent(), file, question);
    });
    ui.setCancelCopyDialog([&ctx, &ui](const QString& destinationFile) {
        return CancelBackupDialog::askCancelCopy(ctx, ui.dialogParent(), destinationFile);
    });
    ui.setDriveFullDialog([&ctx, &ui](const DriveFullQuestion& question) {
        return DriveFullDialog::ask(ctx, ui.dialogParent(), question);
    });
    ui.setRunMessagesWait([this] { return waitWhileMessagesShown(); });
    ui.addProgressView(this);
}

bool RunWindows::waitWhileMessagesShown()
{
    // False at once when the window is not open, so the caller can tell whether it waited at all.
    if (!m_messages->isVisible())
        return false;
    // Each pass waits at most 100 ms for events, so visibility is checked again regularly while
    // the window stays open.
    while (m_messages->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return true;
}

RunWindows::~RunWindows()
{
    m_ui.removeProgressView(this);
    m_ui.setFilePasswordDialog({});
    m_ui.setCancelCopyDialog({});
    m_ui.setDriveFullDialog({});
    m_ui.setRunMessagesWait({});
}

void RunWindows::addMessage(const RunMessage& message)
{
    m_messages->addMessage(message);
}

void RunWindows::showMessageWindow()
{
    bringToFront(m_messages.get());
}

void RunWindows::runStarted()
{
    m_messages->runStarted();
}

void RunWindows::runFinished()
{
    m_messages->runEnded();
}
