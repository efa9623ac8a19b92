/*
 * Drives a modal restore wizard over a stack of pages: next() and back() choose the following page
 * from the current one and the source options, and showPage() swaps the stacked widget and title
 * and then calls arrangeControls(), which works out every button's and control's state again from
 * scratch. loadTree() builds the backup source and tree for a location and remembers that location
 * in m_loadedLocation, so Next only reloads when the text has changed. executeWork() runs one
 * RestoreRun over the ticked nodes inside the click handler and yields to the event loop between
 * nodes. That lets reject() run during a restore; it coordinates with executeWork() through
 * m_working, m_cancel and m_run.
 */
#include "restore/ui/RestoreWizard.h"

#include "engine/AppContext.h"
#include "platform/ConfinedFolder.h"
#include "restore/BackupLocation.h"
#include "restore/BackupSearch.h"
#include "restore/BackupTree.h"
#include "restore/PasswordCandidates.h"
#include "restore/RestoreRun.h"
#include "restore/TickedRestore.h"
#include "restore/ui/BackupTreeWidget.h"
#include "store/Setting.h"
#include "store/ui/ChooseFolder.h"
#include "util/EventYield.h"
#include "util/QvError.h"
#include "store/ui/HelpPage.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Word wrap lets long translated sentences fit the page width instead of widening the wizard.
QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Returns the same pointer, so a widget can be created, named and stored in one expression.
template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// A folder box that completes folder names as they are typed.
QLineEdit* folderBox(const QString& name, QWidget* parent)
{
    // The model is parented to the box, so it is deleted with it. The filter lists folders only,
    // without "." and "..", so completion never offers files. An empty root path lets the model
    // start from the top of the file system, so completion works from any drive.
    auto* box = named(new QLineEdit(parent), name);
    auto* folders = new QFileSystemModel(box);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setRootPath(QString());
    box->setCompleter(new QCompleter(folders, box));
    return box;
}

// "Suchen": the text to look for and whether to look into the files' contents; nothing when cancelled.
struct SearchRequest {
    QString text;
    bool inContent = false;
};
// Runs modally on the stack and is gone on return, so only the copied text and checkbox state
// leave it.
std::optional<SearchRequest> askSearch(AppContext& ctx, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setObjectName(u"restoreSearchDialog"_s);
    dialog.setWindowTitle(ctx.tr(u"Suchen"_s));
    auto* text = named(new QLineEdit(&dialog), u"txtSuchen"_s);
    auto* inContent = named(new QCheckBox(ctx.tr(u"&Auch in Dateiinhalten suchen"_s), &dialog), u"chkInhalt"_s);
    auto* label = new QLabel(ctx.tr(u"Suchen &nach:"_s), &dialog);
    label->setBuddy(text);
    auto* buttons = new QDialogButtonBox(&dialog);
    named(buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole), u"cmdOK"_s)->setDefault(true);
    named(buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole), u"cmdAbbrechen"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(text);
    layout->addWidget(inContent);
    layout->addWidget(buttons);
    // An empty search text is treated like Cancel, so callers never get a request with nothing to
    // look for.
    if (dialog.exec() != QDialog::Accepted || text->text().isEmpty())
        return std::nullopt;
    return SearchRequest{text->text(), inContent->isChecked()};
}
} // namespace

// All pages are built before the buttons. arrangeControls() returns early until m_next exists, so
// signals fired while pages are built cannot reach widgets that are still null.
RestoreWizard::RestoreWizard(AppContext& ctx, FolderOpener openFolder, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_openFolder(std::move(openFolder)),
      m_passwords(std::make_unique<PasswordCandidates>())
{
    setObjectName(u"restoreWizard"_s);
    setWindowTitle(ctx.tr(u"Wiederherstellungs-Assistent"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_title = named(new QLabel(this), u"lblTitel"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    // The title is 1.2 times the dialog font; for example, a 9 pt font becomes 10.8 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    m_stack = new QStackedWidget(this);
    // The insertion order into the stack does not matter for navigation. showPage() selects pages
    // by widget through m_pages, not by stack index.
    addPage(Page::Source, ctx.tr(u"Daten wiederherstellen"_s), buildSourcePage());
    addPage(Page::Location, ctx.tr(u"Angeben des Pfades zum Backup"_s), buildLocationPage());
    addPage(Page::Files, ctx.tr(u"Auswahl der Dateien"_s), buildFilesPage());
    addPage(Page::Options, ctx.tr(u"Optionen angeben"_s), buildOptionsPage());
    addPage(Page::Target, ctx.tr(u"Ziel der wiederhergestellten Dateien"_s), buildTargetPage());
    addPage(Page::Working, ctx.tr(u"Wiederherstellung läuft"_s), buildWorkingPage());
    addPage(Page::Done, ctx.tr(u"Wiederherstellung abgeschlossen"_s), buildDonePage());
    addPage(Page::MailData, ctx.tr(u"Email-Daten oder Internet Favoriten wiederherstellen"_s), buildMailDataPage());
    addPage(Page::Cancelled, ctx.tr(u"Abgebrochen"_s), buildCancelledPage());

    m_back = named(new QPushButton(ctx.tr(u"<< &Zurück"_s), this), u"cmdZurueck"_s);
    m_next = named(new QPushButton(ctx.tr(u">> &Weiter"_s), this), u"cmdWeiter"_s);
    m_next->setDefault(true);
    m_cancelButton = named(new QPushButton(ctx.tr(u"&Abbrechen"_s), this), u"cmdAbbrechen"_s);
    // Only Next stays the default, so Enter always advances even when Back or Cancel had focus.
    for (QPushButton* button : {m_back, m_cancelButton})
        button->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &RestoreWizard::back);
    connect(m_next, &QPushButton::clicked, this, &RestoreWizard::next);
    connect(m_cancelButton, &QPushButton::clicked, this, &RestoreWizard::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    // F1 opens the help page. The End and Home keys below only pick the tape or local option while
    // the source page is shown, so they keep their usual meaning in text boxes on other pages.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &RestoreWizard::showHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_End), this), &QShortcut::activated, this, [this] {
        if (m_page == Page::Source)
            m_optTape->setChecked(true);
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Home), this), &QShortcut::activated, this, [this] {
        if (m_page == Page::Source)
            m_optLocal->setChecked(true);
    });
    resize(620, 480);
    // This call comes last so that arrangeControls() finds every widget and sets the first page's
    // button states.
    showPage(Page::Source);
}

RestoreWizard::~RestoreWizard() = default;

void RestoreWizard::showWizard(AppContext& ctx, QWidget* owner, FolderOpener openFolder)
{
    // exec() blocks until the wizard closes; the wizard is destroyed when this function returns.
    RestoreWizard wizard(ctx, std::move(openFolder), owner);
    wizard.exec();
}

// The page number is both the hash key and part of the object name; for example, Options (20)
// becomes "fraStep20". showPage() looks pages up by the same number, so a page never added would
// give a null widget.
QWidget* RestoreWizard::addPage(Page page, const QString& title, QWidget* content)
{
    content->setObjectName(u"fraStep"_s + QString::number(int(page)));
    m_pages.insert(int(page), content);
    m_titles.insert(int(page), title);
    m_stack->addWidget(content);
    return content;
}

QWidget* RestoreWizard::buildSourcePage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(m_ctx.tr(u"Wählen Sie:"_s), page));
    m_optLocal =
        named(new QRadioButton(m_ctx.tr(u"Daten aus lokaler Quelle oder aus dem Netzwerk wiederherstellen"_s), page),
              u"optLokal"_s);
    m_optRemote = named(new QRadioButton(m_ctx.tr(u"Daten vom FTP-Server wiederherstellen"_s), page), u"optFTP"_s);
    m_optMail =
        named(new QRadioButton(m_ctx.tr(u"Emails oder Internet-Favoriten wiederherstellen"_s), page), u"optEmail"_s);
    m_optTape = named(new QRadioButton(m_ctx.tr(u"Daten vom &Tape wiederherstellen"_s), page), u"optTape"_s);
    for (QRadioButton* option : {m_optLocal, m_optRemote, m_optMail, m_optTape}) {
        // The wizard filters these buttons' events so that a double-click selects an option and
        // advances at once (see eventFilter).
        option->installEventFilter(this);
        layout->addWidget(option);
    }
    m_optLocal->setChecked(true);
    layout->addStretch();
    return page;
}

QWidget* RestoreWizard::buildLocationPage()
{
    auto* page = new QWidget(this);
    m_location = folderBox(u"txtPfad"_s, page);
    // The box starts with the last item folder from the settings. The text is set before
    // textChanged is connected, so setting it triggers no rearrangement.
    m_location->setText(m_ctx.settings.text(Setting::LastItemFolder));
    connect(m_location, &QLineEdit::textChanged, this, &RestoreWizard::arrangeControls);
    auto* choose = named(new QPushButton(m_ctx.tr(u"&Auswählen..."_s), page), u"cmdPfadAuswaehlen"_s);
    connect(choose, &QPushButton::clicked, this, [this] {
        // The chooser starts at the current text. An empty result leaves the box as it is.
        const QString folder = chooseFolder(m_ctx, this, m_ctx.tr(u"Ordner:"_s), m_location->text());
        if (!folder.isEmpty())
            m_location->setText(folder);
    });
    auto* label = new QLabel(m_ctx.tr(u"&Pfad:"_s), page);
    label->setBuddy(m_location);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_location, 1);
    row->addWidget(choose);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Geben Sie den Ort an, an dem sich die Backup-Daten befinden."_s), page));
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* RestoreWizard::buildFilesPage()
{
    auto* page = new QWidget(this);
    m_treeView = named(new BackupTreeWidget(page), u"tvwFiles"_s);
    // While the tree widget reports busy, tickBusy() shows a busy bar and disables the whole
    // wizard.
    connect(m_treeView, &BackupTreeWidget::busy, this, &RestoreWizard::tickBusy);
    m_search = named(new QPushButton(m_ctx.tr(u"&Suchen..."_s), page), u"cmdSuchen"_s);
    connect(m_search, &QPushButton::clicked, this, &RestoreWizard::search);
    m_all = named(new QCheckBox(m_ctx.tr(u"&Alle Dateien auswählen"_s), page), u"chkAlle"_s);
    // The connection uses clicked rather than toggled, so only a user's click ticks or unticks
    // everything. A state change made in code does not.
    connect(m_all, &QCheckBox::clicked, this, [this](bool checked) { m_treeView->tickAll(checked); });
    m_tickBar = named(new QProgressBar(page), u"prgTick"_s);
    m_tickWait = new QLabel(m_ctx.tr(u"Bitte warten..."_s), page);
    m_tickBar->hide();
    m_tickWait->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(m_search);
    row->addWidget(m_all);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        wrappedLabel(m_ctx.tr(u"Bitte wählen Sie hier aus, welche Dateien Sie zurücksichern möchten:"_s), page));
    layout->addWidget(m_treeView, 1);
    layout->addWidget(m_tickWait);
    layout->addWidget(m_tickBar);
    layout->addLayout(row);
    return page;
}

QWidget* RestoreWizard::buildOptionsPage()
{
    auto* page = new QWidget(this);
    m_byDate = named(new QCheckBox(m_ctx.tr(u"&Auf ein Datum zurücksetzen"_s), page), u"chkDatum"_s);
    connect(m_byDate, &QCheckBox::toggled, this, &RestoreWizard::arrangeControls);
    m_date = named(new QDateEdit(QDate::currentDate(), page), u"dtpDatum"_s);
    m_date->setCalendarPopup(true);
    // The date and time together form options.date in executeWork(). With this default time, a
    // chosen day means the end of that day unless the time is changed.
    m_time = named(new QTimeEdit(QTime(23, 59, 59), page), u"dtpZeit"_s);
    m_time->setDisplayFormat(u"HH:mm:ss"_s);
    auto* dateLabel = new QLabel(m_ctx.tr(u"Datum:"_s), page);
    auto* hint =
        wrappedLabel(m_ctx.tr(u"Hinweis: Historisierte Dateien müssen auf dem Backup vorhanden sein!"_s), page);
    // These four controls are enabled and disabled together by arrangeControls() according to
    // m_byDate.
    m_dateControls = {m_date, m_time, dateLabel, hint};
    auto* row = new QHBoxLayout;
    row->addWidget(dateLabel);
    row->addWidget(m_date);
    row->addWidget(m_time);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_byDate);
    layout->addLayout(row);
    layout->addWidget(hint);
    layout->addStretch();
    return page;
}

QWidget* RestoreWizard::buildTargetPage()
{
    auto* page = new QWidget(this);
    m_optOriginal =
        named(new QRadioButton(m_ctx.tr(u"Dateien an ihrem ursprünglichen Speicherort wiederherstellen"_s), page),
              u"optOriginal"_s);
    m_optFolder = named(new QRadioButton(m_ctx.tr(u"Dateien in ein angegebenes Verzeichnis wiederherstellen"_s), page),
                        u"optZiel"_s);
    // Restoring to the original place is the default, so the folder row starts disabled.
    m_optOriginal->setChecked(true);
    m_targetFolder = folderBox(u"txtZiel"_s, page);
    m_chooseTarget = named(new QPushButton(m_ctx.tr(u"&Auswählen..."_s), page), u"cmdZielAuswaehlen"_s);
    m_targetLabel = new QLabel(m_ctx.tr(u"&Ziel-Ordner:"_s), page);
    m_targetLabel->setBuddy(m_targetFolder);
    connect(m_chooseTarget, &QPushButton::clicked, this, [this] {
        const QString folder = chooseFolder(m_ctx, this, m_ctx.tr(u"Ordner:"_s), m_targetFolder->text());
        if (!folder.isEmpty())
            m_targetFolder->setText(folder);
    });
    // Both connections keep the folder row's enabled state and the Next button in step with the
    // option and the text.
    connect(m_optFolder, &QRadioButton::toggled, this, &RestoreWizard::arrangeControls);
    connect(m_targetFolder, &QLineEdit::textChanged, this, &RestoreWizard::arrangeControls);
    auto* row = new QHBoxLayout;
    row->addWidget(m_targetLabel);
    row->addWidget(m_targetFolder, 1);
    row->addWidget(m_chooseTarget);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_optOriginal);
    layout->addWidget(m_optFolder);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* RestoreWizard::buildWorkingPage()
{
    auto* page = new QWidget(this);
    m_current = named(new QLabel(m_ctx.tr(u"Verarbeitung läuft..."_s), page), u"lblAktuell"_s);
    m_current->setWordWrap(true);
    m_workBar = named(new QProgressBar(page), u"prgRestore"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        wrappedLabel(m_ctx.tr(u"Bitte warten Sie, währenddem der Assistent die Daten wiederherstellt."_s), page));
    layout->addWidget(m_current);
    layout->addWidget(m_workBar);
    layout->addStretch();
    return page;
}

QWidget* RestoreWizard::buildDonePage()
{
    auto* page = new QWidget(this);
    m_openFolderBox = named(new QCheckBox(m_ctx.tr(u"&Ordner öffnen"_s), page), u"chkOrdnerOeffnen"_s);
    // The box is only shown when restoring into a folder; next() checks that condition again
    // before opening anything.
    m_openFolderBox->setChecked(true);
    // Holds the list of failed items after a run; executeWork() hides it when the list is empty.
    m_status = named(new QPlainTextEdit(page), u"txtStatus"_s);
    m_status->setReadOnly(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Die Arbeit ist abgeschlossen. Klicken Sie auf \"Schliessen\", um das "
                                            u"Fenster zu schliessen."_s),
                                   page));
    layout->addWidget(m_openFolderBox);
    layout->addWidget(m_status, 1);
    return page;
}

QWidget* RestoreWizard::buildMailDataPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Das Wiederherstellen von Email-Daten und Internet-Favoriten ist in "
                                            u"dieser Version noch nicht verfügbar."_s),
                                   page));
    layout->addStretch();
    return page;
}

QWidget* RestoreWizard::buildCancelledPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Die Verarbeitung wurde abgebrochen."_s), page));
    layout->addStretch();
    return page;
}

// Every page change goes through here, so the title and button states never lag behind the visible
// page.
void RestoreWizard::showPage(Page page)
{
    m_page = page;
    m_stack->setCurrentWidget(m_pages.value(int(page)));
    m_title->setText(m_titles.value(int(page)));
    arrangeControls();
}

void RestoreWizard::arrangeControls()
{
    // m_next is created after all pages. Its presence means every widget used below exists.
    if (!m_next)
        return;
    // Defaults first, then the page-specific cases below narrow them. The Next text is not reset
    // here; next() and back() set it.
    m_next->setEnabled(true);
    m_back->setEnabled(m_page != Page::Source);
    m_cancelButton->setEnabled(true);
    // The search button is shown only on the files page for a local source.
    const bool searchable = m_page == Page::Files && m_optLocal->isChecked();
    m_search->setVisible(searchable);
    for (QWidget* control : std::as_const(m_dateControls))
        control->setEnabled(m_byDate->isChecked());
    const bool toFolder = m_optFolder->isChecked();
    m_targetFolder->setEnabled(toFolder);
    m_chooseTarget->setEnabled(toFolder);
    m_targetLabel->setEnabled(toFolder);
    switch (m_page) {
    case Page::Location: {
        const QString location = m_location->text();
        // For a tape path such as \\.\Tape0, which the source page fills in, the string has 9
        // characters and index 8 is the digit 0. So Next needs at least 9 characters with a digit
        // at index 8.
        if (BackupLocation::kindOf(location) == BackupLocation::Kind::Tape)
            m_next->setEnabled(location.size() > 8 && location[8].isDigit());
        else
            m_next->setEnabled(!location.isEmpty() && QFileInfo(location).isDir());
        break;
    }
    case Page::Target:
        // The target folder only needs to be non-empty here. Whether it exists is checked in
        // prepareTarget() when Finish is pressed.
        m_next->setEnabled(!toFolder || !m_targetFolder->text().isEmpty());
        break;
    // Back and Next are disabled during a restore. Cancel stays enabled and goes through reject().
    case Page::Working:
        m_next->setEnabled(false);
        m_back->setEnabled(false);
        break;
    case Page::Done:
        // Done and Cancelled both leave only a Close action. Done additionally shows the
        // open-folder box when a folder target was used.
        m_openFolderBox->setVisible(toFolder);
        [[fallthrough]];
    case Page::Cancelled:
        m_cancelButton->setEnabled(false);
        m_back->setEnabled(false);
        m_next->setText(m_ctx.tr(u"&Schliessen"_s));
        break;
    case Page::MailData:
        m_next->setEnabled(false); // the restore of mail data and favourites comes with a later version
        break;
    default:
        break;
    }
}

// m_loadedLocation is cleared before loading, so a failed load leaves an empty view and forces a
// reload on the next Next, even for the same text.
bool RestoreWizard::loadTree(const QString& location)
{
    m_source = BackupLocation::sourceFor(m_ctx, location);
    m_tree = std::make_unique<BackupTree>(m_ctx, *m_source);
    m_treeView->setTree(nullptr);
    m_loadedLocation.clear();
    // Repainting is paused while the tree loads and turned back on before the result is checked,
    // so a failure cannot leave updates off.
    setUpdatesEnabled(false);
    const bool loaded = m_tree->load(nullptr);
    setUpdatesEnabled(true);
    if (!loaded)
        return false;
    m_treeView->setTree(m_tree.get());
    m_loadedLocation = location;
    return true;
}

// Each case either moves to one page or stays put when a step fails, such as a tree that would not
// load or a target that was refused.
void RestoreWizard::next()
{
    switch (m_page) {
    case Page::Source:
        // The remote source has no location page. The marker text is loaded directly, and back()
        // from the files page returns to the source page for this option.
        if (m_optRemote->isChecked()) {
            m_location->setText(u"[Remote Backup]"_s);
            if (m_location->text() != m_loadedLocation && !loadTree(m_location->text()))
                return;
            showPage(Page::Files);
            return;
        }
        // A tape fills in the device path. Any text that is not a folder location, such as an
        // earlier tape path or the remote marker, is cleared, so the location page starts empty.
        if (m_optTape->isChecked())
            m_location->setText(u"\\\\.\\Tape0"_s);
        else if (BackupLocation::kindOf(m_location->text()) != BackupLocation::Kind::Folder)
            m_location->clear();
        showPage(Page::Location);
        return;
    case Page::Location:
        // The mail option still passes through the location page and then ends on a page whose
        // Next is disabled.
        if (m_optMail->isChecked()) {
            showPage(Page::MailData);
            return;
        }
        // The tree is only reloaded when the location text differs from the one loaded last. Going
        // back and forth therefore keeps the ticks.
        if (m_location->text() != m_loadedLocation && !loadTree(m_location->text()))
            return;
        showPage(Page::Files);
        m_treeView->setFocus();
        return;
    case Page::Files:
        showPage(Page::Options);
        return;
    case Page::Options:
        showPage(Page::Target);
        // The button text becomes Finish on the target page; back() restores the Next text.
        m_next->setText(m_ctx.tr(u"&Fertigstellen"_s));
        return;
    case Page::Target:
        // A refused or inaccessible target keeps the wizard on the target page.
        if (!prepareTarget())
            return;
        showPage(Page::Working);
        // The restore runs synchronously inside this handler and ends by showing the done page.
        executeWork();
        return;
    case Page::Done:
        // The folder is opened only when the box is ticked, a folder target was chosen, the folder
        // exists and an opener was given.
        if (m_openFolderBox->isChecked() && m_optFolder->isChecked() && QFileInfo(m_targetFolder->text()).isDir() &&
            m_openFolder)
            m_openFolder(m_targetFolder->text());
        accept();
        return;
    case Page::Cancelled:
        accept();
        return;
    default:
        return;
    }
}

void RestoreWizard::back()
{
    m_next->setText(m_ctx.tr(u">> &Weiter"_s));
    switch (m_page) {
    case Page::Location:
        showPage(Page::Source);
        return;
    case Page::Files:
        showPage(m_optRemote->isChecked() ? Page::Source : Page::Location);
        return;
    case Page::Options:
        showPage(Page::Files);
        return;
    case Page::Target:
        showPage(Page::Options);
        return;
    case Page::MailData:
        showPage(Page::Location);
        return;
    default:
        return;
    }
}

// Returns true when the wizard may start restoring. Restoring to the original place needs no
// checks.
bool RestoreWizard::prepareTarget()
{
    if (!m_optFolder->isChecked())
        return true;
    const QString folder = m_targetFolder->text();
    // For a missing folder the user is asked first; answering No keeps the page.
    if (!QFileInfo(folder).isDir() &&
        m_ctx.ui.messageBox(m_ctx.tr(u"Das Verzeichnis existiert nicht. Soll es erstellt werden?"_s),
                            vb::YesNo | vb::Question, m_ctx.programTitle) != vb::Yes)
        return false;
    // Any QvError from opening the folder is shown as an access error and keeps the page.
    try {
        ConfinedFolder::open(folder, true);
        return true;
    } catch (const QvError&) {
        m_ctx.ui.messageBox(m_ctx.tr(u"Auf diesen Pfad kann nicht zugegriffen werden!"_s), vb::Critical,
                            m_ctx.programTitle);
        return false;
    }
}

void RestoreWizard::executeWork()
{
    // m_working makes reject() ask before cancelling instead of closing. m_cancel records a
    // cancellation confirmed during this run.
    m_working = true;
    m_cancel = false;
    RestoreOptions options;
    if (m_byDate->isChecked())
        options.date = QDateTime(m_date->date(), m_time->time());
    if (m_optFolder->isChecked())
        options.targetFolder = m_targetFolder->text();
    options.overwrite = OverwriteRule::Ask;

    // The run lives on this stack frame. m_run points to it only for the duration of
    // restoreTicked(), so reject() can request a cancel, and it is cleared before the run goes out
    // of scope.
    RestoreRun run(m_ctx, *m_source, *m_passwords, options);
    m_run = &run;
    m_current->setText(m_ctx.tr(u"Verarbeitung läuft..."_s));
    // The range has one step beyond the tree's progress steps; the bar is set to the maximum at
    // the end in any case.
    m_workBar->setRange(0, TickedRestore::progressSteps(*m_tree) + 1);
    m_workBar->setValue(0);
    TickedRestore::restoreTicked(*m_tree, run, [this](const BackupTree::Node& node) {
        m_current->setText(m_ctx.tr(u"Verarbeitung läuft..."_s) + u' ' + node.relativePath());
        // Each node advances the bar by one and wraps to the minimum once the maximum is reached;
        // for example, with a range of 0 to 4, the step after 4 shows 0.
        m_workBar->setValue(m_workBar->value() >= m_workBar->maximum() ? m_workBar->minimum() : m_workBar->value() + 1);
        // Yielding lets clicks such as Cancel be handled during the loop, which is why reject()
        // can run while m_working is set.
        EventYield::yieldIfDue();
    });
    m_run = nullptr;

    // Only failures are listed, one per line. The status box is hidden when there were none.
    const QStringList problems = run.report().failed;
    m_status->setPlainText(problems.join(u'\n'));
    m_status->setVisible(!problems.isEmpty());
    m_workBar->setValue(m_workBar->maximum());
    showPage(Page::Done);
    m_next->setFocus();
    m_working = false;
    // A cancel confirmed during the run closes the wizard once the run has returned, after the
    // done page was set.
    if (m_cancel)
        accept();
}

void RestoreWizard::search()
{
    // Searching needs a loaded tree.
    if (!m_tree)
        return;
    const std::optional<SearchRequest> request = askSearch(m_ctx, this);
    // On Cancel, or with an empty text, the tree is built again from the last loaded location.
    if (!request) {
        loadTree(m_loadedLocation);
        return;
    }
    m_cancel = false;
    // The view is detached while searchBackup() works on the tree, and re-attached afterwards
    // whether the search succeeded or threw. m_cancel is reset first and passed along.
    m_treeView->setTree(nullptr);
    try {
        searchBackup(*m_tree, *m_source, request->text, request->inContent, m_cancel);
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(
            m_ctx.tr(u"Der Versuch, das Verzeichnis zu laden, schlug fehl: %1"_s, {error.description()}), vb::Critical,
            m_ctx.programTitle);
    }
    m_treeView->setTree(m_tree.get());
}

void RestoreWizard::tickBusy(bool working)
{
    // A range of 0 to 0 makes the bar an endless busy indicator; 0 to 100 turns it back into a
    // normal bar before it is hidden.
    m_tickBar->setRange(0, working ? 0 : 100);
    m_tickBar->setVisible(working);
    m_tickWait->setVisible(working);
    setEnabled(!working);
}

void RestoreWizard::showHelp()
{
    openHelpPage(m_ctx, u"qshelp_restore_backup_data.htm"_s);
}

// Cancel, Escape and the window's close box all end up here.
void RestoreWizard::reject()
{
    // During a restore the window never closes here. A confirmed cancel only sets the flag and
    // asks the run to stop, and executeWork() then calls accept().
    if (m_working) {
        if (m_ctx.ui.messageBox(m_ctx.tr(u"Möchten Sie den Vorgang wirklich abbrechen?"_s), vb::YesNo | vb::Question,
                                m_ctx.programTitle) == vb::Yes) {
            m_cancel = true;
            if (m_run)
                m_run->requestCancel();
        }
        return; // the run closes the window when it has stopped
    }
    // Outside a run, the wizard closes at once with m_cancel set.
    m_cancel = true;
    QDialog::reject();
}

bool RestoreWizard::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on a source option selects it and advances, as if Next had been pressed. The
    // event is consumed.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_optLocal || watched == m_optRemote || watched == m_optMail || watched == m_optTape)) {
        static_cast<QRadioButton*>(watched)->setChecked(true);
        next();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
