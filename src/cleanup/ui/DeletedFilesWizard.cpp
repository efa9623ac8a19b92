/*
 * A wizard dialog that looks through a backup folder for entries whose original is gone, lists
 * them for ticking, and removes only the ticked ones. Next on the location page runs search(),
 * which opens a CleanupPlace, counts the entries, fills m_found through DeletedFiles::find and
 * shows either the confirm page or the nothing-found page. Next on the confirm page runs
 * deleteTicked(), which opens the place again, hands the ticked entries to DeletedFiles::remove
 * and shows the report. Both loops report progress through stepOn(), which lets pending events
 * run. That is how a click on cancel reaches reject() while a loop is running, with m_running and
 * m_cancel as the shared flags. The window's placement is restored on its first show and stored
 * whenever it closes.
 */
#include "cleanup/ui/DeletedFilesWizard.h"

#include "cleanup/CleanupPlace.h"
#include "cleanup/ui/CleanupLocationRow.h"
#include "cleanup/ui/DeletionWizardFrame.h"
#include "engine/AbsentMedia.h"
#include "engine/AppContext.h"
#include "store/ui/OpenLocation.h"
#include "store/ui/TranslateForm.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Where the window stood when it was last closed is kept under this name.
const QString PlacementName = u"frmAssistentDeleteFiles"_s;

// The index of the entry in the found list, kept on its list row.
constexpr int EntryRole = Qt::UserRole;

// The deepest folder of path that still exists (the original of a gone copy), "/" at worst.
QString deepestExistingFolder(const QString& path)
{
    // Walks upward until the path names an existing folder. For "/data/docs/old.txt", where only
    // "/data/docs" exists, it returns "/data/docs". A path that is an existing file also steps up
    // once, because a file is not a folder.
    QFileInfo info(path);
    // Stopping at "/" ends the walk on a path that has no parent left, even when that path is not
    // a folder.
    while (!info.isDir() && info.absoluteFilePath() != u"/"_s)
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}
} // namespace

// The frame comes first because each page goes into its stack. Each page carries its Page value as
// a property, and showPage() finds pages by that value, not by their index in the stack.
DeletedFilesWizard::DeletedFilesWizard(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"deletedFilesWizard"_s);
    setWindowTitle(ctx.tr(u"Gelöschte Dateien entfernen"_s));
    const WizardFrame frame = buildWizardFrame(ctx, this);
    m_title = frame.title;
    m_stack = frame.pages;
    m_back = frame.back;
    m_next = frame.next;
    m_cancelButton = frame.cancel;
    addWizardPage(m_stack, int(Page::Location), ctx.tr(u"Ort des Backups angeben"_s), buildLocationPage());
    addWizardPage(m_stack, int(Page::Searching), ctx.tr(u"Gelöschte Dateien werden gesucht..."_s), buildSearchPage());
    addWizardPage(m_stack, int(Page::Confirm), ctx.tr(u"Löschen bestätigen"_s), buildConfirmPage());
    addWizardPage(m_stack, int(Page::Deleting), ctx.tr(u"Die ausgewählten Dateien werden gelöscht"_s),
                  buildDeletingPage());
    addWizardPage(m_stack, int(Page::Done), ctx.tr(u"Fertiggestellt"_s), buildDonePage());
    addWizardPage(m_stack, int(Page::NothingFound), ctx.tr(u"Fertiggestellt"_s), buildNothingFoundPage());
    connect(m_next, &QPushButton::clicked, this, &DeletedFilesWizard::next);
    connect(m_cancelButton, &QPushButton::clicked, this, &DeletedFilesWizard::reject);
    // The help-contents key, usually F1, opens the clean-up help while the wizard is in front.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { showDeletionHelp(m_ctx); });
    resize(640, 480);
    validateAccessKeys(this);
    // Going through showPage() sets the buttons and captions for the first page, not just the
    // visible widget.
    showPage(Page::Location);
}

QWidget* DeletedFilesWizard::buildLocationPage()
{
    auto* page = new QWidget(this);
    m_location = new CleanupLocationRow(m_ctx, page);
    // A change of location re-runs showPage() on the current page, so Next becomes enabled as soon
    // as the location is not empty.
    connect(m_location, &CleanupLocationRow::locationChanged, this, [this] { showPage(m_page); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Das Programm überprüft, welche Dateien mittlerweile vom Rechner "
                                            u"gelöscht wurden. Danach können diese Dateien auf Wunsch von der "
                                            u"Sicherung entfernt werden."_s),
                                   page));
    layout->addWidget(m_location);
    layout->addStretch();
    return page;
}

QWidget* DeletedFilesWizard::buildSearchPage()
{
    // progressPage() names the status label and the bar itself, and findChild() gets them back by
    // those names, so the strings must match.
    QWidget* page = progressPage(m_ctx.tr(u"Bitte warten Sie, währenddem Dateien gesucht werden, die am "
                                          u"ursprünglichen Ort gelöscht wurden."_s),
                                 m_ctx, u"lblSuchStatus"_s, u"prgSuche"_s, this);
    m_searchStatus = page->findChild<QLabel*>(u"lblSuchStatus"_s);
    m_searchBar = page->findChild<QProgressBar*>(u"prgSuche"_s);
    return page;
}

QWidget* DeletedFilesWizard::buildConfirmPage()
{
    auto* page = new QWidget(this);
    m_foundCount = new QLabel(page);
    m_foundCount->setObjectName(u"lblAnzahl"_s);
    auto* all = new QPushButton(m_ctx.tr(u"Alle &auswählen"_s), page);
    all->setObjectName(u"cmdAlle"_s);
    all->setAutoDefault(false);
    m_list = new QTreeWidget(page);
    m_list->setObjectName(u"lvwFiles"_s);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({m_ctx.tr(u"Dateiname"_s), m_ctx.tr(u"Ursprünglicher Ort"_s)});
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on a row offers to open the folder that held the original.
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &DeletedFilesWizard::openOriginal);
    // Ticks every row. The wait cursor covers lists long enough for this to take a moment, and
    // each setOverrideCursor needs its restoreOverrideCursor.
    connect(all, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            m_list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        QApplication::restoreOverrideCursor();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(m_ctx.tr(u"Anzahl Elemente:"_s), page));
    row->addWidget(m_foundCount);
    row->addStretch();
    row->addWidget(all);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(m_list, 1);
    return page;
}

QWidget* DeletedFilesWizard::buildDeletingPage()
{
    QWidget* page =
        progressPage(m_ctx.tr(u"Es werden jetzt die Dateien gelöscht, welche Sie zuvor ausgewählt haben."_s), m_ctx,
                     u"lblLoeschStatus"_s, u"prgLoeschen"_s, this);
    m_deleteStatus = page->findChild<QLabel*>(u"lblLoeschStatus"_s);
    m_deleteBar = page->findChild<QProgressBar*>(u"prgLoeschen"_s);
    return page;
}

QWidget* DeletedFilesWizard::buildDonePage()
{
    auto* page = new QWidget(this);
    m_deletedCount = new QLabel(page);
    m_deletedCount->setObjectName(u"lblGeloescht"_s);
    m_failures = new QPlainTextEdit(page);
    m_failures->setObjectName(u"txtFehler"_s);
    m_failures->setReadOnly(true);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(m_ctx.tr(u"Anzahl gelöschter Elemente:"_s), page));
    row->addWidget(m_deletedCount);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Die Arbeit ist abgeschlossen. Klicken Sie auf \"Fertigstellen\", um "
                                            u"das Fenster zu schliessen."_s),
                                   page));
    layout->addLayout(row);
    layout->addWidget(m_failures, 1);
    return page;
}

QWidget* DeletedFilesWizard::buildNothingFoundPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Es wurden keine gelöschten Dateien gefunden."_s), page));
    layout->addStretch();
    return page;
}

void DeletedFilesWizard::setNextCaption(const QString& caption)
{
    m_next->setText(m_ctx.tr(caption));
    checkAccessKey(this, m_next);
}

// Several pages may share a title, so the title is taken from the page that was found.
void DeletedFilesWizard::showPage(Page page)
{
    m_page = page;
    for (int n = 0; n < m_stack->count(); ++n) {
        if (m_stack->widget(n)->property("page").toInt() == int(page)) {
            m_stack->setCurrentIndex(n);
            m_title->setText(m_stack->widget(n)->property("title").toString());
        }
    }
    // Next stays disabled while a loop runs and, on the location page, while no location is
    // chosen. Cancel is disabled once a result page shows.
    const bool working = page == Page::Searching || page == Page::Deleting;
    const bool finished = page == Page::Done || page == Page::NothingFound;
    m_next->setEnabled(!working && (page != Page::Location || !m_location->location().isEmpty()));
    m_back->setEnabled(false); // the search starts from the first page; nothing leads back to it
    m_cancelButton->setEnabled(!finished);
    // The working pages get no caption of their own; they keep the previous one, since Next is
    // disabled there.
    if (page == Page::Location)
        setNextCaption(u">> &Weiter"_s);
    else if (page == Page::Confirm)
        setNextCaption(u"Dateien löschen"_s);
    else if (finished)
        setNextCaption(u"&Fertigstellen"_s);
    // The failure box is hidden while it is empty, which covers every page before the first
    // deletion.
    m_failures->setVisible(!m_failures->toPlainText().isEmpty());
}

void DeletedFilesWizard::next()
{
    // On the working pages Next is disabled by showPage(), so the default branch does nothing.
    switch (m_page) {
    case Page::Location:
        search();
        return;
    case Page::Confirm:
        deleteTicked();
        return;
    case Page::Done:
    case Page::NothingFound:
        accept();
        return;
    default:
        return;
    }
}

// advance() wraps a full bar, so a loop with more steps than the range just starts the bar again.
// After reject() sets m_cancel, the answer is false from the next step on.
bool DeletedFilesWizard::stepOn(QProgressBar* bar)
{
    advance(bar);
    EventYield::yieldIfDue();
    return !m_cancel;
}

void DeletedFilesWizard::search()
{
    // The place is opened before the page changes. If it cannot be opened, the user sees the error
    // and is sent back to choose a location, and the wizard stays on the first page.
    std::optional<CleanupPlace> place;
    try {
        place.emplace(CleanupPlace::open(m_ctx, m_location->location()));
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(error.description(), vb::Critical, m_ctx.programTitle);
        m_location->selectLocation();
        return;
    }
    m_cancel = false;
    m_running = true;
    showPage(Page::Searching);
    try {
        // While counting, the range is 1 to 1, so advance() keeps the bar at 1.
        m_searchBar->setRange(1, 1);
        m_searchStatus->setText(m_ctx.tr(u"Dateien werden gezählt"_s));
        const auto goOn = [this] { return stepOn(m_searchBar); };
        QApplication::setOverrideCursor(Qt::WaitCursor);
        int count = 0;
        try {
            count = DeletedFiles::countEntries(*place, goOn);
        } catch (const QvError&) {
            // The wait cursor is restored before the error goes on to the outer handler, so it is
            // not left on.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        // The range is the count plus two steps, starting at 1. For 10 entries the bar runs from 1
        // to 12.
        m_searchBar->setRange(1, count + 2);
        m_searchBar->setValue(1);
        m_searchStatus->setText(m_ctx.tr(u"Überprüfen der Dateien"_s));
        m_found = DeletedFiles::find(*place, AbsentMedia(m_ctx), goOn);
    } catch (const QvError& error) {
        // Any error in counting or finding ends the run and returns to the location page, with
        // m_found as it was.
        m_running = false;
        m_ctx.ui.messageBox(error.description(), vb::Critical, m_ctx.programTitle);
        showPage(Page::Location);
        return;
    }
    m_running = false;
    // A cancelled search closes the whole wizard without showing a partial list, and m_completed
    // stays false.
    if (m_cancel) {
        QDialog::reject();
        return;
    }
    // m_completed is set only when a search ran to its end, whether or not it found anything.
    m_completed = true;
    m_searchBar->setValue(m_searchBar->maximum());
    if (m_found.empty()) {
        showPage(Page::NothingFound);
        return;
    }
    fillList();
    showPage(Page::Confirm);
}

// Rebuilds the list from m_found. Every row starts unticked, so nothing is deleted unless the user
// ticks it.
void DeletedFilesWizard::fillList()
{
    m_list->clear();
    for (std::size_t n = 0; n < m_found.size(); ++n) {
        const DeletedFiles::Entry& entry = m_found[n];
        const QString name = BackupWalk::splitParent(entry.path).second;
        auto* item = new QTreeWidgetItem(m_list);
        // Folders are marked with the translated word "Dateiordner:" in front of their name.
        item->setText(0, entry.folder ? m_ctx.tr(u"Dateiordner:"_s) + u' ' + name : name);
        item->setText(1, entry.original);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // The row keeps its index into m_found. deleteTicked() maps rows back to entries through
        // this index, not through the row's position.
        item->setData(0, EntryRole, qulonglong(n));
    }
    m_foundCount->setText(QString::number(m_found.size()));
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
}

// The ticked entries are collected before the place is opened. With none ticked, the removal runs
// over an empty list and the done page shows its count.
void DeletedFilesWizard::deleteTicked()
{
    std::vector<DeletedFiles::Entry> confirmed;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            confirmed.push_back(m_found[item->data(0, EntryRole).toULongLong()]);
    }
    std::optional<CleanupPlace> place;
    try {
        // If the place cannot be opened, an error is shown and the wizard stays on the confirm
        // page with the ticks intact.
        place.emplace(CleanupPlace::open(m_ctx, m_location->location()));
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(error.description(), vb::Critical, m_ctx.programTitle);
        return;
    }
    m_cancel = false;
    m_running = true;
    showPage(Page::Deleting);
    m_deleteStatus->setText(m_ctx.tr(u"Ausgewählte Dateien löschen"_s));
    // The range is the ticked count plus two. For 3 ticked entries the bar runs from 1 to 5.
    m_deleteBar->setRange(1, int(confirmed.size()) + 2);
    m_deleteBar->setValue(1);
    // A cancel during removal still ends on the done page, with the report of what was removed up
    // to then.
    const DeletedFiles::Report report =
        DeletedFiles::remove(*place, AbsentMedia(m_ctx), confirmed, [this] { return stepOn(m_deleteBar); });
    // The place is released right after the removal, before any result is shown.
    place.reset();
    m_running = false;
    m_completed = true;
    m_deleteBar->setValue(m_deleteBar->maximum());
    m_deletedCount->setText(QString::number(report.removed));
    // The failures are shown one per line. showPage() then shows the box only if there was any.
    m_failures->setPlainText(report.failures.join(u'\n'));
    showPage(Page::Done);
}

// Acts only when the right-click hit a row. That row becomes current so the user sees which entry
// the menu is for.
void DeletedFilesWizard::openOriginal(const QPoint& at)
{
    QTreeWidgetItem* item = m_list->itemAt(at);
    if (!item)
        return;
    m_list->setCurrentItem(item);
    QMenu menu(this);
    QAction* open = menu.addAction(m_ctx.tr(u"Ursprüngliche Quelle öffnen..."_s));
    open->setObjectName(u"insp"_s);
    menu.setDefaultAction(open);
    if (menu.exec(m_list->viewport()->mapToGlobal(at)) == open)
        openLocation(m_ctx, QUrl::fromLocalFile(deepestExistingFolder(item->text(1))));
}

// Cancel, Escape and closing the window all come here. When no loop runs, the wizard closes at
// once.
void DeletedFilesWizard::reject()
{
    if (!m_running) {
        QDialog::reject();
        return;
    }
    // The loop ends at its next entry; the window stays until it has.
    if (m_ctx.ui.messageBox(m_ctx.tr(u"Sind Sie sicher, dass Sie den Assistenten abbrechen möchten?"_s),
                            vb::YesNo | vb::Exclamation, m_ctx.programTitle) == vb::Yes)
        m_cancel = true;
}

// Accept and reject both pass through done(), so the placement is stored however the wizard
// closes.
void DeletedFilesWizard::done(int result)
{
    keepPlacement(m_ctx, this, PlacementName);
    QDialog::done(result);
}

// The stored placement is applied only on the first show, so a later show does not undo a move the
// user made.
void DeletedFilesWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        restorePlacement(m_ctx, this, PlacementName);
    }
}
