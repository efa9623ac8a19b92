/*
 * Shows a fixed-size window of large buttons; most hand their action to the main window, and
 * "Planen" opens the list of automatic backups. The help key and the title bar's help button both
 * open the easy-mode help page. A window can close in two ways. closeForMainWindow sets a flag
 * around close() so that closeEvent accepts at once. Any other close first offers to save the
 * job's changes, then ends the program, after the running backup when there is one.
 */
#include "windows/ui/EasyModeWindow.h"

#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/ShowMessage.h"
#include "scheduler/ui/AutoBackupListDialog.h"
#include "store/ui/HelpPage.h"
#include "store/ui/TranslateForm.h"
#include "windows/ui/MainWindow.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWhatsThis>

using namespace Qt::StringLiterals;

// With no parent the window is a top-level window of its own; the hints ask for a title bar with a
// close button and a help button.
EasyModeWindow::EasyModeWindow(AppContext& ctx, MainWindow& main)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      m_ctx(ctx), m_main(main)
{
    setObjectName(u"easyModeWindow"_s);
    setWindowTitle(ctx.tr(u"%Productname%"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* layout = new QVBoxLayout(this);
    // Every button is built the same way: a theme icon at 32 pixels, at least 300 by 48, text on
    // the left. autoDefault is off so that the button does not become the dialog's default for
    // Enter when it gets the focus.
    const auto addButton = [&](const QString& name, const QString& caption, const QString& iconName,
                               const std::function<void()>& action) {
        auto* button = new QPushButton(QIcon::fromTheme(iconName), caption, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        button->setIconSize(QSize(32, 32));
        button->setMinimumHeight(48);
        button->setMinimumWidth(300);
        button->setStyleSheet(u"text-align: left; padding-left: 12px; padding-right: 12px;"_s);
        connect(button, &QPushButton::clicked, this, action);
        layout->addWidget(button);
        return button;
    };
    addButton(u"cmdBackup"_s, ctx.tr(u"Daten &sichern"_s), u"document-save"_s, [this] { m_main.showBackupWizard(); });
    addButton(u"cmdRestore"_s, ctx.tr(u"Daten &wiederherstellen"_s), u"document-revert"_s,
              [this] { m_main.showRestoreWizard(); });
    addButton(u"cmdPlanen"_s, ctx.tr(u"&Planen"_s), u"x-office-calendar"_s,
              [this] { showAutoBackupList(m_ctx, this); });
    addButton(u"cmdCheck"_s, ctx.tr(u"&Datensicherung überprüfen"_s), u"edit-find"_s, [this] { m_main.checkBackup(); });
    addButton(u"cmdCleanUp"_s, ctx.tr(u"&Aufräumen"_s), u"edit-clear"_s, [this] { m_main.showCleanup(); });
    addButton(u"cmdOptions"_s, ctx.tr(u"&Optionen"_s), u"preferences-system"_s, [this] { m_main.showOptions(); });
    layout->addSpacing(12);
    addButton(u"cmdProfessional"_s, ctx.tr(u"Zum professionellen &Modus"_s), u"view-list-details"_s,
              [this] { m_main.showFromEasyMode(); });
    // SetFixedSize makes the window exactly as large as the buttons need, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &EasyModeWindow::showHelp);
    validateAccessKeys(this);
}

void EasyModeWindow::showHelp()
{
    openHelpPage(m_ctx, u"qshelp_easymode.htm"_s);
}

bool EasyModeWindow::event(QEvent* event)
{
    if (event->type() == QEvent::EnterWhatsThisMode) { // the help button of the title bar
        // Leaving What's This mode at once drops the question-mark cursor; the whole help page is
        // shown instead of per-widget hints, and returning true consumes the event.
        QWhatsThis::leaveWhatsThisMode();
        showHelp();
        return true;
    }
    return QDialog::event(event);
}

void EasyModeWindow::closeForMainWindow()
{
    // close() runs closeEvent before it returns, so the flag holds only for this close; resetting
    // it makes a later close by the user ask the usual questions again.
    m_toMainWindow = true;
    close();
    m_toMainWindow = false;
}

void EasyModeWindow::reject()
{
    // Going through close() sends Escape to closeEvent; QDialog::reject would only hide the window
    // and skip the save offer and the program's end.
    close();
}

void EasyModeWindow::closeEvent(QCloseEvent* event)
{
    if (m_toMainWindow)
        return event->accept();
    // When the user cancels the offer to save, the window stays open.
    if (!offerToSaveChanges(m_ctx))
        return event->ignore();
    m_ctx.job.changed = false; // saved, or the changes are discarded
    event->accept();
    // With a backup running, the main window is asked to end after the run instead of closing the
    // program at once.
    if (m_ctx.run.backupRunning)
        m_main.endAfterRun();
    else
        m_main.closeProgram();
}
