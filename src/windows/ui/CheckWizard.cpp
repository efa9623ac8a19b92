/*
 * Steps the user through checking the current job's backup: choose items, choose the kind of
 * check, give a password when one is needed, then run and show the result. Five pages sit in one
 * stack, and showPage uses int(page) as the stack index, which relies on the pages being added in
 * the order Items, Kind, Password, Work, Done. After every page change updateButtons relabels and
 * enables Back, Next and Cancel. The check reuses BackupRun::makeBackupNow with the shared run
 * mode switched to a check and onlyChangedFiles switched off. executeWork restores those values,
 * and the job's changed flag, afterwards. Every host callback and the message window are optional
 * and are checked for null before use.
 */
#include "windows/ui/CheckWizard.h"

#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/RemoteBackupPath.h"
#include "engine/ShowMessage.h"
#include "engine/TapePath.h"
#include "notify/ui/MessageWindow.h"
#include "store/EncryptionPassword.h"
#include "store/JobItems.h"
#include "store/ui/HelpPage.h"
#include "store/ui/WidgetsUi.h"
#include "util/QvError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Column 0 of each row holds the item's backup id under this role; itemTicked reads it back to
// tell the host which item changed.
constexpr int ItemIdRole = Qt::UserRole;

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* titleLabel(const QString& text, QWidget* parent)
{
    QLabel* label = wrappedLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

CheckWizard::CheckWizard(AppContext& ctx, BackupRun& run, CheckWizardHost host, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_run(run), m_host(std::move(host))
{
    setObjectName(u"checkWizard"_s);
    setWindowTitle(ctx.tr(u"Datensicherung überprüfen"_s));
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildItemsPage());
    m_pages->addWidget(buildKindPage());
    m_pages->addWidget(buildPasswordPage());
    m_pages->addWidget(buildWorkPage());
    m_pages->addWidget(buildDonePage());

    m_back = new QPushButton(ctx.tr(u"<< &Zurück"_s), this);
    m_back->setObjectName(u"cmdBack"_s);
    m_next = new QPushButton(this);
    m_next->setObjectName(u"cmdNext"_s);
    m_next->setDefault(true);
    m_cancel = new QPushButton(ctx.tr(u"&Abbrechen"_s), this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    connect(m_back, &QPushButton::clicked, this, &CheckWizard::back);
    connect(m_next, &QPushButton::clicked, this, &CheckWizard::next);
    connect(m_cancel, &QPushButton::clicked, this, &CheckWizard::reject);
    // The help key opens the integrity-check help page from any page of the wizard.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { openHelpPage(m_ctx, u"qshelp_check_integrity_of_backup.htm"_s); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    // The wizard stays registered as a progress view for its whole life; the destructor removes it
    // and also ends the check-problems view.
    if (m_host.views)
        m_host.views->addProgressView(this);
    // Items are loaded before the first page is shown, so the Next button already reflects whether
    // there is anything to check.
    loadItems();
    showPage(Page::Items);
}

CheckWizard::~CheckWizard()
{
    if (m_host.views)
        m_host.views->removeProgressView(this);
    if (m_host.messages)
        m_host.messages->endCheckProblems();
}

QWidget* CheckWizard::buildItemsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(titleLabel(m_ctx.tr(u"Überprüfen der Datensicherung"_s), page));
    layout->addWidget(wrappedLabel(
        m_ctx.tr(u"Hiermit können Sie die Integrität der Datensicherung überprüfen. Das Programm überprüft, ob alle "
                 u"Daten korrekt auf das Backup geschrieben sind."_s),
        page));
    m_items = new QTreeWidget(page);
    m_items->setObjectName(u"lvwItems"_s);
    // Column 0 shows where an item is backed up from and column 1 where it goes; enterKindPage
    // reads column 1 to detect tape destinations.
    m_items->setColumnCount(2);
    m_items->setRootIsDecorated(false);
    m_items->header()->hide();
    // itemChanged also fires while rows are being filled; the m_filling flag keeps those events
    // from reaching the host.
    connect(m_items, &QTreeWidget::itemChanged, this, &CheckWizard::itemTicked);
    layout->addWidget(m_items, 1);
    auto* openJob = new QPushButton(m_ctx.tr(u"&Auftrag öffnen"_s), page);
    openJob->setObjectName(u"cmdOpenJob"_s);
    connect(openJob, &QPushButton::clicked, this, &CheckWizard::openJob);
    layout->addWidget(openJob, 0, Qt::AlignLeft);
    return page;
}

QWidget* CheckWizard::buildKindPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(titleLabel(m_ctx.tr(u"Art der Prüfung:"_s), page));
    m_fullCheck = new QRadioButton(m_ctx.tr(u"Überprüfung \"Bit für Bit\" (vollständig)"_s), page);
    m_fullCheck->setObjectName(u"optFullCheck"_s);
    m_fullCheck->setChecked(true);
    m_namesOnly = new QRadioButton(m_ctx.tr(u"Nur prüfen, ob Dateien auf Backup existieren"_s), page);
    m_namesOnly->setObjectName(u"optNamesOnly"_s);
    m_tapeCheck = new QRadioButton(m_ctx.tr(u"&Tape-Prüfsummen-Verifizierung"_s), page);
    m_tapeCheck->setObjectName(u"optTapeCheck"_s);
    for (QRadioButton* option : {m_fullCheck, m_namesOnly, m_tapeCheck}) {
        connect(option, &QRadioButton::toggled, this, &CheckWizard::updateButtons);
        layout->addWidget(option);
    }
    layout->addStretch();
    return page;
}

QWidget* CheckWizard::buildPasswordPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        wrappedLabel(m_ctx.tr(u"Geben Sie das Passwort für die Entschlüsselung der Dateien an!"_s), page));
    layout->addWidget(new QLabel(m_ctx.tr(u"Passwort:"_s), page));
    m_password = new QLineEdit(page);
    m_password->setObjectName(u"txtPassword"_s);
    m_password->setEchoMode(QLineEdit::Password);
    // Reading the stored password can throw QvError; in that case the field stays empty and the
    // user has to type a password before finishing.
    try {
        m_password->setText(EncryptionPassword::read(m_ctx.registry)); // the program's own password first
    } catch (const QvError&) {
    }
    connect(m_password, &QLineEdit::textChanged, this, &CheckWizard::updateButtons);
    layout->addWidget(m_password);
    layout->addStretch();
    return page;
}

QWidget* CheckWizard::buildWorkPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        wrappedLabel(m_ctx.tr(u"Bitte warten Sie, währenddem der Assistent die Arbeit durchführt..."_s), page));
    layout->addWidget(new QLabel(m_ctx.tr(u"Status:"_s), page));
    m_status = wrappedLabel(m_ctx.tr(u"Dateien werden gezählt..."_s), page);
    m_status->setObjectName(u"lblStatus"_s);
    layout->addWidget(m_status);
    m_problemCount = new QLabel(m_ctx.tr(u"%1 Problem(e) festgestellt."_s, {u"0"_s}), page);
    m_problemCount->setObjectName(u"lblProblems"_s);
    layout->addWidget(m_problemCount);
    m_workProblems = new QPushButton(m_ctx.tr(u"&Probleme anzeigen"_s), page);
    m_workProblems->setObjectName(u"cmdWorkProblems"_s);
    // The button stays disabled until showProblemCount sees at least one warning.
    m_workProblems->setEnabled(false);
    connect(m_workProblems, &QPushButton::clicked, this, &CheckWizard::showProblems);
    layout->addWidget(m_workProblems, 0, Qt::AlignLeft);
    m_progress = new QProgressBar(page);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    layout->addStretch();
    return page;
}

QWidget* CheckWizard::buildDonePage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(titleLabel(m_ctx.tr(u"Abgeschlossen"_s), page));
    m_result = new QTextEdit(page);
    m_result->setObjectName(u"txtResult"_s);
    m_result->setReadOnly(true);
    layout->addWidget(m_result, 1);
    m_doneProblems = new QPushButton(m_ctx.tr(u"&Probleme anzeigen"_s), page);
    m_doneProblems->setObjectName(u"cmdDoneProblems"_s);
    connect(m_doneProblems, &QPushButton::clicked, this, &CheckWizard::showProblems);
    layout->addWidget(m_doneProblems, 0, Qt::AlignLeft);
    return page;
}

void CheckWizard::loadItems()
{
    // Setting the check state in the loop raises itemChanged, and this flag makes itemTicked
    // ignore those events.
    m_filling = true;
    m_items->clear();
    for (const JobItem& jobItem : JobItems::readItems(*m_ctx.job.table)) {
        // Rows without a positive backup id are skipped, so an item with id 0 never appears in the
        // list.
        if (jobItem.idBackup <= 0)
            continue;
        auto* item = new QTreeWidgetItem(m_items, {jobItem.backupFrom, jobItem.backupTo});
        item->setData(0, ItemIdRole, jobItem.idBackup);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, jobItem.checked ? Qt::Checked : Qt::Unchecked);
    }
    m_items->resizeColumnToContents(0);
    m_filling = false;
    // The row count may have changed, and Next on the Items page is enabled only when the list is
    // not empty.
    updateButtons();
}

void CheckWizard::itemTicked(QTreeWidgetItem* item, int column)
{
    // A tick reaches the job only through the host callback; without one, the change exists only
    // in the tree.
    if (m_filling || column != 0 || !m_host.setItemChecked)
        return;
    m_host.setItemChecked(item->data(0, ItemIdRole).toInt(), item->checkState(0) == Qt::Checked);
}

void CheckWizard::openJob()
{
    if (!m_host.openJob)
        return;
    m_host.openJob();
    // The list is reloaded so it shows the newly opened job's items and their check states.
    loadItems();
}

void CheckWizard::showPage(Page page)
{
    m_page = page;
    m_pages->setCurrentIndex(int(page));
    updateButtons();
}

void CheckWizard::updateButtons()
{
    // Next reads Finish on the Password page, or on the Kind page when no password is needed;
    // choosing the names-only check, for example, makes the Kind page the last one.
    const bool finishesHere = m_page == Page::Password || (m_page == Page::Kind && !passwordNeeded());
    m_next->setText(finishesHere ? m_ctx.tr(u"&Fertigstellen"_s) : m_ctx.tr(u">> &Weiter"_s));
    // Back is enabled only on Kind and Password; once the work has started there is no way back.
    m_back->setEnabled(m_page == Page::Kind || m_page == Page::Password);
    switch (m_page) {
    case Page::Items:
        m_next->setEnabled(m_items->topLevelItemCount() > 0);
        break;
    case Page::Kind:
        m_next->setEnabled(true);
        break;
    case Page::Password:
        m_next->setEnabled(!m_password->text().isEmpty());
        break;
    case Page::Work:
    case Page::Done:
        m_next->setEnabled(false);
        break;
    }
    m_cancel->setText(m_page == Page::Done ? m_ctx.tr(u"&Schliessen"_s) : m_ctx.tr(u"&Abbrechen"_s));
}

void CheckWizard::next()
{
    switch (m_page) {
    case Page::Items:
        enterKindPage();
        break;
    case Page::Kind:
        if (passwordNeeded()) {
            showPage(Page::Password);
            break;
        }
        // When no password is needed, the Kind page goes straight on to the run.
        [[fallthrough]];
    case Page::Password:
        if (!m_ctx.run.backupRunning) // another run holds the program: the check waits for the user
            executeWork();
        break;
    case Page::Work:
    case Page::Done:
        break;
    }
}

void CheckWizard::back()
{
    if (m_page == Page::Password)
        showPage(Page::Kind);
    else if (m_page == Page::Kind)
        showPage(Page::Items);
}

void CheckWizard::enterKindPage()
{
    // Every row counts here, ticked or not; a single tape destination is enough to switch the
    // wizard to the tape check.
    bool tape = false;
    for (int i = 0; i < m_items->topLevelItemCount(); ++i)
        tape = tape || isTapeDestination(m_items->topLevelItem(i)->text(1));
    m_fullCheck->setEnabled(!tape);
    m_namesOnly->setEnabled(!tape);
    m_tapeCheck->setVisible(tape);
    // With tape, the other two options are disabled and the tape check is forced. Without tape, a
    // tape check left over from an earlier pass is replaced by the full check, so a hidden option
    // is never the one chosen.
    if (tape)
        m_tapeCheck->setChecked(true);
    else if (m_tapeCheck->isChecked())
        m_fullCheck->setChecked(true);
    showPage(Page::Kind);
}

bool CheckWizard::passwordNeeded() const
{
    // Only the full check needs a password; the names-only and tape checks never ask for one.
    if (!m_fullCheck->isChecked())
        return false;
    const bool remoteEncrypted = m_ctx.settings.isOn(Setting::EncryptRemoteFiles);
    // The job's items are read again here rather than from the tree. Only checked items count, and
    // an item needs the password if it is encrypted itself, or if it goes to a remote path while
    // remote encryption is on.
    for (const JobItem& item : JobItems::readItems(*m_ctx.job.table)) {
        if (item.checked && (item.encrypted || (remoteEncrypted && isRemoteBackupPath(item.backupTo))))
            return true;
    }
    return false;
}

void CheckWizard::executeWork()
{
    RunState& run = m_ctx.run;
    m_running = true;
    showPage(Page::Work);
    // Every file is checked, not only the changed ones; the job looks untouched afterwards.
    const bool savedChanged = m_ctx.job.changed;
    const bool savedOnlyChanged = m_ctx.job.onlyChangedFiles;
    m_ctx.job.onlyChangedFiles = false;
    if (m_host.messages)
        m_host.messages->resetWarnings();
    // The names-only option maps to QuickCheck and every other choice to FullCheck.
    run.runMode = m_namesOnly->isChecked() ? RunMode::QuickCheck : RunMode::FullCheck;
    // The password is handed over only for a full check that needs one; otherwise the run gets an
    // empty string.
    run.checkPassword = run.runMode == RunMode::FullCheck && passwordNeeded() ? m_password->text() : QString();
    try {
        if (m_tapeCheck->isChecked())
            verifyTapes();
        else
            m_run.makeBackupNow(QString());
    } catch (const QvError& error) {
        // An error is reported as a failed check, and the wizard still goes on to show the result
        // and the Done page.
        showWorkError(m_ctx, FailedWork::Check, error.number(), error.description());
    }
    // The bar is filled to its maximum whatever progress was last reported.
    m_progress->setValue(m_progress->maximum());
    showResult();
    showPage(Page::Done);
    // The run mode and password are reset so a later backup runs as a normal backup without a
    // check password.
    run.runMode = RunMode::Backup;
    run.checkPassword.clear();
    m_running = false;
    m_ctx.job.onlyChangedFiles = savedOnlyChanged;
    m_ctx.job.changed = savedChanged;
}

void CheckWizard::verifyTapes()
{
    m_ctx.ui.messageBox(m_ctx.tr(u"Die Tape-Prüfsummen-Verifizierung ist in dieser Version noch nicht verfügbar."_s),
                        vb::Exclamation, m_ctx.programTitle);
}

void CheckWizard::setStatusText(const QString& text)
{
    // Every status update also refreshes the problem count, so the problem button can become
    // enabled while the check is still running.
    m_status->setText(text);
    showProblemCount();
}

void CheckWizard::setProgress(ProgressBar bar, int percent)
{
    // Only the total bar is shown; other bars are ignored. The value is clamped, so 130 becomes
    // 100 and -5 becomes 0.
    if (bar == ProgressBar::Total)
        m_progress->setValue(std::clamp(percent, 0, 100));
}

void CheckWizard::showProblemCount()
{
    // Without a message window the count is always zero.
    const qint32 warnings = m_host.messages ? m_host.messages->warningCount() : 0;
    m_problemCount->setText(m_ctx.tr(u"%1 Problem(e) festgestellt."_s, {QString::number(warnings)}));
    // Once enabled, the button stays enabled; this method never disables it.
    if (warnings > 0)
        m_workProblems->setEnabled(true);
}

void CheckWizard::showResult()
{
    showProblemCount();
    const qint32 warnings = m_host.messages ? m_host.messages->warningCount() : 0;
    if (warnings == 0) {
        m_result->setPlainText(m_ctx.tr(u"Keine Fehler festgestellt."_s));
        // With no warnings, the button appears only when the message list still holds rows of some
        // other kind.
        m_doneProblems->setVisible(m_host.messages && m_host.messages->messages().rowCount() > 0);
    } else {
        m_result->setPlainText(m_ctx.tr(u"%1 Problem(e) festgestellt."_s, {QString::number(warnings)}));
        // With warnings, the button appears whenever a message window exists.
        m_doneProblems->setVisible(m_host.messages != nullptr);
    }
}

void CheckWizard::showProblems()
{
    if (m_host.messages)
        m_host.messages->showCheckProblems(this);
}

void CheckWizard::reject()
{
    // When no check is running, closing works as usual.
    if (!m_running) {
        QDialog::reject();
        return;
    }
    // During a check a Yes only asks the run to cancel; the dialog stays open until executeWork
    // returns and shows the Done page.
    if (m_ctx.ui.messageBox(m_ctx.tr(u"Sind Sie sicher, dass Sie den Assistenten abbrechen möchten?"_s),
                            vb::YesNo | vb::Exclamation, m_ctx.programTitle) == vb::Yes)
        m_run.cancelBackup();
}
