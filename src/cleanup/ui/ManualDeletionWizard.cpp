/*
 * A wizard that shows a backup folder as a tree the user can tick, then deletes the ticked files
 * and folders. Next on the location page reads only the top level into the tree. Each folder gets
 * a placeholder child and is read when it is first opened, and a tick spreads down to whatever is
 * already loaded below it. Next on the files page asks for confirmation, then walks the tree with
 * deleteTickedEntry(), passing each ticked entry to a ManualDeletion. Reads and deletions all use
 * m_loadedLocation, the location captured when the top level was loaded. m_spreading keeps ticks
 * set by the code from counting as user ticks, and m_running and m_cancel let reject() stop a
 * deletion.
 */
#include "cleanup/ui/ManualDeletionWizard.h"

#include "cleanup/CleanupPlace.h"
#include "cleanup/ManualDeletion.h"
#include "cleanup/ui/CleanupLocationRow.h"
#include "cleanup/ui/DeletionWizardFrame.h"
#include "engine/AppContext.h"
#include "store/ui/OpenLocation.h"
#include "store/ui/TranslateForm.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Where the window stood when it was last closed is kept under this name.
const QString PlacementName = u"frmAssistentDeleteFilesManuell"_s;

constexpr int PathRole = Qt::UserRole;       // the entry's path relative to the backup folder
constexpr int FolderRole = Qt::UserRole + 1; // whether it is a folder
const QString Placeholder = u"~"_s;          // the child of a folder not read yet

// Only a folder that has not been read yet has the placeholder as its first child. Files and
// opened folders answer false.
bool isUnloaded(const QTreeWidgetItem* item)
{
    return item->childCount() > 0 && item->child(0)->data(0, PathRole).toString() == Placeholder;
}

// Counts every item in the tree, including placeholders and the contents of collapsed folders. The
// iterator needs a non-const tree, hence the const_cast.
int countNodes(const QTreeWidget* tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        ++count;
    return count;
}
} // namespace

ManualDeletionWizard::ManualDeletionWizard(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"manualDeletionWizard"_s);
    setWindowTitle(ctx.tr(u"Dateien löschen"_s));
    const WizardFrame frame = buildWizardFrame(ctx, this);
    m_title = frame.title;
    m_stack = frame.pages;
    m_back = frame.back;
    m_next = frame.next;
    m_cancelButton = frame.cancel;
    addWizardPage(m_stack, int(Page::Location), ctx.tr(u"Ort des Backups angeben"_s), buildLocationPage());
    addWizardPage(m_stack, int(Page::Files), ctx.tr(u"Dateien auswählen"_s), buildFilesPage());
    // The deleting page is built here, and its status label and bar are found again by the names
    // given to progressPage().
    QWidget* deleting =
        progressPage(ctx.tr(u"Es werden jetzt die Dateien gelöscht, welche Sie zuvor ausgewählt haben."_s), ctx,
                     u"lblStatus"_s, u"pgDeleting"_s, this);
    m_deleteStatus = deleting->findChild<QLabel*>(u"lblStatus"_s);
    m_deleteBar = deleting->findChild<QProgressBar*>(u"pgDeleting"_s);
    addWizardPage(m_stack, int(Page::Deleting), ctx.tr(u"Die ausgewählten Dateien werden gelöscht"_s), deleting);
    addWizardPage(m_stack, int(Page::Done), ctx.tr(u"Fertiggestellt"_s), buildDonePage());
    // Back always returns to the location page, and showPage() enables it only on the files page.
    connect(m_back, &QPushButton::clicked, this, [this] { showPage(Page::Location); });
    connect(m_next, &QPushButton::clicked, this, &ManualDeletionWizard::next);
    connect(m_cancelButton, &QPushButton::clicked, this, &ManualDeletionWizard::reject);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { showDeletionHelp(m_ctx); });
    resize(640, 480);
    validateAccessKeys(this);
    showPage(Page::Location);
}

QWidget* ManualDeletionWizard::buildLocationPage()
{
    auto* page = new QWidget(this);
    m_location = new CleanupLocationRow(m_ctx, page);
    connect(m_location, &CleanupLocationRow::locationChanged, this, [this] { showPage(m_page); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_location);
    layout->addStretch();
    return page;
}

QWidget* ManualDeletionWizard::buildFilesPage()
{
    auto* page = new QWidget(this);
    m_tree = new QTreeWidget(page);
    m_tree->setObjectName(u"tvFiles"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A folder is read the first time it is opened; expand() ignores folders that are already
    // loaded.
    connect(m_tree, &QTreeWidget::itemExpanded, this, &ManualDeletionWizard::expand);
    // itemChanged also fires for icon changes, so the closed-folder icon is set with signals
    // blocked to keep it from counting as a tick.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        const QSignalBlocker quiet(m_tree); // an image is no tick
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    });
    // Only column 0 counts. Ticks set by tickLoaded() are ignored through m_spreading; otherwise
    // each one would start ticked() again.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !m_spreading)
            ticked(item);
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &ManualDeletionWizard::openFolder);
    // The wait label and its bar are shown only while a tick spreads.
    m_tickWait = new QLabel(m_ctx.tr(u"Bitte warten..."_s), page);
    m_tickBar = new QProgressBar(page);
    m_tickBar->setObjectName(u"pgStep3"_s);
    m_tickWait->hide();
    m_tickBar->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_tickWait);
    layout->addWidget(m_tickBar);
    return page;
}

QWidget* ManualDeletionWizard::buildDonePage()
{
    auto* page = new QWidget(this);
    m_deletedCount = new QLabel(page);
    m_deletedCount->setObjectName(u"lblAffectedCount"_s);
    m_failures = new QPlainTextEdit(page);
    m_failures->setObjectName(u"txtFailures"_s);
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

void ManualDeletionWizard::setNextCaption(const QString& caption)
{
    m_next->setText(m_ctx.tr(caption));
    checkAccessKey(this, m_next);
}

void ManualDeletionWizard::showPage(Page page)
{
    m_page = page;
    for (int n = 0; n < m_stack->count(); ++n) {
        if (m_stack->widget(n)->property("page").toInt() == int(page)) {
            m_stack->setCurrentIndex(n);
            m_title->setText(m_stack->widget(n)->property("title").toString());
        }
    }
    // Next is disabled only while deleting, and on the location page while no location is chosen.
    m_next->setEnabled(page != Page::Deleting && (page != Page::Location || !m_location->location().isEmpty()));
    m_back->setEnabled(page == Page::Files);
    m_cancelButton->setEnabled(page != Page::Done);
    if (page == Page::Location)
        setNextCaption(u">> &Weiter"_s);
    else if (page == Page::Files)
        setNextCaption(u"Dateien löschen"_s);
    else if (page == Page::Done)
        setNextCaption(u"&Fertigstellen"_s);
    m_failures->setVisible(!m_failures->toPlainText().isEmpty());
}

void ManualDeletionWizard::next()
{
    switch (m_page) {
    case Page::Location:
        // The whole window is disabled while the top level is read, so nothing can be clicked in
        // between.
        setEnabled(false);
        if (loadTop())
            showPage(Page::Files);
        setEnabled(true);
        // Still being on the location page means the read failed, so focus returns to the location
        // row.
        if (m_page == Page::Location)
            m_location->selectLocation();
        else
            m_tree->setFocus();
        return;
    case Page::Files:
        deleteTicked();
        return;
    case Page::Done:
        accept();
        return;
    default:
        return;
    }
}

bool ManualDeletionWizard::loadTop()
{
    m_tree->clear();
    // The location is captured here. Later reads, deletions and folder openings use it even if the
    // row changes afterwards.
    m_loadedLocation = m_location->location();
    // An empty relative path with no parent item reads the top level into the tree itself.
    return loadFolder(QString(), nullptr);
}

bool ManualDeletionWizard::loadFolder(const QString& relative, QTreeWidgetItem* parent)
{
    std::vector<BackupWalk::Entry> entries;
    try {
        // The place is opened anew for each read and released when the try block ends, before any
        // item is built.
        const CleanupPlace place = CleanupPlace::open(m_ctx, m_loadedLocation);
        entries = BackupWalk::entriesOf(place.folder(), relative);
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(error.description(), vb::Critical, m_ctx.programTitle);
        // On error the message is shown and false is returned, with nothing added to the tree.
        return false;
    }
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Signals are blocked so that setting the check state of new items does not fire ticked().
    const QSignalBlocker quiet(m_tree);
    for (const BackupWalk::Entry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        const bool folder = entry.kind == BackupWalk::Kind::Folder;
        item->setText(0, entry.name);
        item->setIcon(0, folder ? folderIcon : fileIcon);
        item->setData(0, PathRole, entry.path);
        item->setData(0, FolderRole, folder);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // Each folder gets the placeholder child, so it shows an expander before it is read.
        if (folder)
            (new QTreeWidgetItem(item))->setData(0, PathRole, Placeholder);
    }
    return true;
}

void ManualDeletionWizard::expand(QTreeWidgetItem* item)
{
    // Only the first expansion reads the folder; later ones just show what is loaded.
    if (!isUnloaded(item))
        return;
    {
        const QSignalBlocker quiet(m_tree);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
        // The placeholder goes first, so it is not left among the children that were read.
        delete item->takeChild(0);
    }
    m_tree->setEnabled(false);
    m_tree->setUpdatesEnabled(false);
    loadFolder(item->data(0, PathRole).toString(), item);
    // Children read into a ticked folder take its tick, since the tick on the folder stands for
    // all of its content.
    if (item->checkState(0) == Qt::Checked)
        tickLoaded(item, Qt::Checked);
    m_tree->setCurrentItem(item);
    m_tree->setUpdatesEnabled(true);
    m_tree->setEnabled(true);
    m_tree->setFocus();
}

// Spreads the user's tick or untick through the loaded part of the tree under the item.
void ManualDeletionWizard::ticked(QTreeWidgetItem* item)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window is disabled and the tree stops repainting while the tick spreads, so no further
    // click lands in between.
    setEnabled(false);
    m_tree->setUpdatesEnabled(false);
    // The range is the number of items in the whole tree, an upper bound for the items a spread
    // can visit.
    m_tickBar->setRange(0, countNodes(m_tree));
    m_tickBar->setValue(0);
    m_tickBar->show();
    m_tickWait->show();
    tickLoaded(item, item->checkState(0));
    m_tickBar->hide();
    m_tickWait->hide();
    m_tree->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    setEnabled(true);
    m_tree->setFocus();
}

// A folder never opened keeps its unread content out of the tree: its deletion takes everything anyway.
void ManualDeletionWizard::tickLoaded(QTreeWidgetItem* item, Qt::CheckState state)
{
    // m_spreading is set only around this call, so the itemChanged handler ignores this state
    // change.
    m_spreading = true;
    item->setCheckState(0, state);
    m_spreading = false;
    // A folder that has not been read keeps its placeholder unticked; its tick alone marks it.
    if (isUnloaded(item))
        return;
    for (int n = 0; n < item->childCount(); ++n) {
        advance(m_tickBar);
        tickLoaded(item->child(n), state);
    }
}

void ManualDeletionWizard::deleteTicked()
{
    // The confirmation defaults to the second button, No, so Enter does not delete anything.
    if (m_ctx.ui.messageBox(m_ctx.tr(u"Sind Sie sicher, dass Sie die ausgewählten Dateien und Verzeichnisse "
                                     u"unwiderruflich löschen möchten?"_s),
                            vb::YesNo | vb::Critical | vb::DefaultButton2, m_ctx.programTitle) != vb::Yes)
        return;
    std::optional<CleanupPlace> place;
    try {
        // If the place cannot be opened, an error is shown and the wizard stays on the files page
        // with the ticks intact.
        place.emplace(CleanupPlace::open(m_ctx, m_loadedLocation));
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(error.description(), vb::Critical, m_ctx.programTitle);
        return;
    }
    m_running = true;
    m_cancel = false;
    m_deleteStatus->setText(m_ctx.tr(u"Ausgewählte Dateien löschen"_s));
    showPage(Page::Deleting);
    // The range counts every item plus two. For 40 items the bar runs from 1 to 42.
    m_deleteBar->setRange(1, countNodes(m_tree) + 2);
    m_deleteBar->setValue(1);
    // The callback lets pending events run and answers false once reject() has set m_cancel.
    ManualDeletion deletion(*place, [this] {
        EventYield::yieldIfDue();
        return !m_cancel;
    });
    for (int n = 0; n < m_tree->topLevelItemCount(); ++n)
        deleteTickedEntry(m_tree->topLevelItem(n), deletion);
    // The place is released as soon as the walk ends, before any result is shown.
    place.reset();
    m_deleteBar->setValue(m_deleteBar->maximum());
    m_deletedCount->setText(QString::number(deletion.deletedFiles()));
    m_failures->setPlainText(deletion.failures().join(u'\n'));
    m_completed = true;
    m_running = false;
    showPage(Page::Done);
}

// A ticked file goes. A ticked folder never opened goes with everything in it: the user saw nothing of it to
// untick. An opened folder goes only after the ticked entries read into it, and only when nothing is left in it:
// neither an entry the user unticked nor one that came after the folder was read.
void ManualDeletionWizard::deleteTickedEntry(const QTreeWidgetItem* item, ManualDeletion& deletion)
{
    // Events run before each entry, so a click on cancel is seen before the next deletion starts.
    EventYield::yieldIfDue();
    const QString path = item->data(0, PathRole).toString();
    // A cancel from either side, or a placeholder, ends this branch without advancing the bar.
    if (m_cancel || deletion.cancelled() || path == Placeholder)
        return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    if (!item->data(0, FolderRole).toBool()) {
        if (ticked)
            deletion.deleteFile(path);
    } else if (isUnloaded(item)) {
        if (ticked)
            deletion.deleteFolder(path);
    } else {
        // Children are handled before their folder, so the folder may already be empty when
        // deleteFolderIfEmpty() checks it.
        for (int n = 0; n < item->childCount(); ++n)
            deleteTickedEntry(item->child(n), deletion);
        if (ticked)
            deletion.deleteFolderIfEmpty(path);
    }
    advance(m_deleteBar);
}

void ManualDeletionWizard::openFolder(const QPoint& at)
{
    // Acts only when the right-click hit an item. That item becomes current so the user sees which
    // entry the menu is for.
    QTreeWidgetItem* item = m_tree->itemAt(at);
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    QMenu menu(this);
    QAction* open = menu.addAction(m_ctx.tr(u"&Ordner öffnen..."_s));
    open->setObjectName(u"insp"_s);
    menu.setDefaultAction(open);
    if (menu.exec(m_tree->viewport()->mapToGlobal(at)) != open)
        return;
    QString path = item->data(0, PathRole).toString();
    // For a file, its parent folder is opened. If m_loadedLocation is "/mnt/b" and the file is
    // "x/y.txt", the folder opened is "/mnt/b/x".
    if (!item->data(0, FolderRole).toBool())
        path = BackupWalk::splitParent(path).first;
    QString location = m_loadedLocation;
    // A separator is added only when the location lacks one, so no double slash appears.
    if (!location.endsWith(u'/'))
        location += u'/';
    openLocation(m_ctx, QUrl::fromLocalFile(location + path));
}

void ManualDeletionWizard::reject()
{
    // Cancel, Escape and closing the window all come here. When no deletion runs, the wizard
    // closes at once.
    if (!m_running) {
        QDialog::reject();
        return;
    }
    // The deletion ends at its next entry and shows the end page.
    if (m_ctx.ui.messageBox(m_ctx.tr(u"Sind Sie sicher, dass Sie den Assistenten abbrechen möchten?"_s),
                            vb::YesNo | vb::Exclamation, m_ctx.programTitle) == vb::Yes)
        m_cancel = true;
}

void ManualDeletionWizard::done(int result)
{
    // Accept and reject both pass through done(), so the placement is stored however the wizard
    // closes.
    keepPlacement(m_ctx, this, PlacementName);
    QDialog::done(result);
}

void ManualDeletionWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The stored placement is applied only on the first show, so a later show does not undo a move
    // the user made.
    if (!m_placed) {
        m_placed = true;
        restorePlacement(m_ctx, this, PlacementName);
    }
}
