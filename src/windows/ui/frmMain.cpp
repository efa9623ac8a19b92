/*
 * Implements the full-mode main window: the list of the job's items, the buttons and menus that
 * edit them, and the start of a backup or a space calculation. The list is always rebuilt from the
 * job's record set by subRefreshList, and changes made in the list are written back to that record
 * set and mark the job as changed. m_filling shields the handlers from the signals the list sends
 * while the code itself is filling it. Every run goes through runWithProgress, which disables the
 * controls, can swap the list for the RunProgressPanel, drives it with the one-second status
 * timer, and restores everything afterwards. Closing asks before cancelling a run, offers to save
 * the job, and stores the window size and column widths in twips.
 */
#include "windows/ui/frmMain.h"

#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "engine/RemoteBackupPath.h"
#include "engine/ShowMessage.h"
#include "engine/ShutdownAfterBackup.h"
#include "engine/SizeText.h"
#include "engine/TapePath.h"
#include "platform/DesktopLauncher.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/RecentFiles.h"
#include "util/QvError.h"
#include "util/ui/HelpPage.h"
#include "windows/ItemFolders.h"
#include "windows/ItemToAdd.h"
#include "windows/MakerPages.h"
#include "windows/NotYetAvailable.h"
#include "windows/ShellLink.h"
#include "windows/Twips.h"
#include "windows/ui/AccessKeys.h"
#include "windows/ui/ItemEditing.h"
#include "windows/ui/MainListView.h"
#include "windows/ui/OpenFolderView.h"
#include "windows/ui/RunProgressPanel.h"
#include "windows/ui/frmAbout.h"
#include "windows/ui/frmBackupOptions.h"
#include "windows/ui/frmMainEasyMode.h"
#include "windows/ui/frmTaskOptionen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Reads every item from the table on each call and returns the first one whose id matches; no
// match gives an empty optional.
std::optional<JobItem> findJobItem(const cRecordset& table, qint32 itemId)
{
    for (const JobItem& item : JobItems::readItems(table))
        if (item.IdBackup == itemId)
            return item;
    return std::nullopt;
}

QPushButton* newButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}
} // namespace

// The controls and menus must exist before the access keys are checked and before ItemEditing
// receives the list. ItemEditing rebuilds the list through the callback and passes the id of the
// item it has just stored, so that item ends up selected.
frmMain::frmMain(AppContext& ctx, BackupRun& run, SessionControl& session, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_run(run), m_session(session),
      m_settings(MainWindowSettings::read(ctx.registry))
{
    setObjectName(u"frmMain"_s);
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    buildControls();
    buildMenus();
    validateAccessKeys(this);
    m_itemEditing = std::make_unique<ItemEditing>(ctx, this, m_list, [this](qint32 itemId) { subRefreshList(itemId); });

    // The minimum size and the stored size are in twips and are converted to pixels here.
    setMinimumSize(Twips::toPixels(5205), Twips::toPixels(4395));
    resize(Twips::toPixels(m_settings.Width), Twips::toPixels(m_settings.Height));
    // The timer runs only during a run, since runWithProgress starts and stops it. Each second it
    // updates either the panel or the status bar.
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &frmMain::statusTimerTick);
    showJob();
}

frmMain::~frmMain() = default;

// The panel is a child of the window's central widget, so the view handed out here lives as long
// as the window does.
RunProgressView* frmMain::progressView()
{
    return m_panel;
}

void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    auto* label1 = new QLabel(m_ctx.tr(u"Z&u sichernde Daten:"_s), central);
    label1->setObjectName(u"Label1"_s);
    m_list = new MainListView(central);
    label1->setBuddy(m_list);
    m_list->setHeaderLabels({m_ctx.tr(u"Pfad"_s), m_ctx.tr(u"Sichern nach"_s)});
    m_panel = new RunProgressPanel(m_ctx, central);
    // The stack shows the list, or the progress panel in its place during a backup run.
    m_listOrPanel = new QStackedWidget(central);
    m_listOrPanel->addWidget(m_list);
    m_listOrPanel->addWidget(m_panel);

    m_cmdHinzu = newButton(central, u"cmdHinzu"_s, m_ctx.tr(u"Hin&zufügen..."_s));
    m_cmdHinzu->setToolTip(m_ctx.tr(u"Fügen Sie dem Auftrag ein neues Element hinzu"_s));
    m_cmdEdit = newButton(central, u"cmdEdit"_s, m_ctx.tr(u"B&earbeiten"_s));
    m_cmdDelete = newButton(central, u"cmdDelete"_s, m_ctx.tr(u"En&tfernen"_s));
    m_cmdTaskOptionen = newButton(central, u"cmdTaskOptionen"_s, m_ctx.tr(u"&Einstellungen..."_s));
    auto* itemButtons = new QVBoxLayout;
    itemButtons->addWidget(m_cmdHinzu);
    itemButtons->addWidget(m_cmdEdit);
    itemButtons->addWidget(m_cmdDelete);
    itemButtons->addStretch();
    itemButtons->addWidget(m_cmdTaskOptionen);

    m_chkNurArchivDateien = new QCheckBox(m_ctx.tr(u"&Nur geänderte Dateien sichern"_s), central);
    m_chkNurArchivDateien->setObjectName(u"chkNurArchivDateien"_s);
    m_chkNurArchivDateien->setChecked(true);

    m_cmdEasy = newButton(central, u"cmdEasy"_s, m_ctx.tr(u"&Easy"_s));
    m_cmdStartBackup = newButton(central, u"cmdStartBackup"_s, m_ctx.tr(u"Backup &starten"_s));
    m_cmdStartBackup->setIcon(QIcon::fromTheme(u"media-playback-start"_s));
    m_cmdStartOptions = new QToolButton(central);
    m_cmdStartOptions->setObjectName(u"cmdStartOptions"_s);
    m_cmdStartOptions->setArrowType(Qt::DownArrow);
    m_cmdStartOptions->setPopupMode(QToolButton::InstantPopup);
    m_cmdStartOptions->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    auto* startMenu = new QMenu(m_cmdStartOptions);
    QAction* space = startMenu->addAction(m_ctx.tr(u"Speicherplatz berechnen"_s));
    space->setObjectName(u"mnuSpeicherplatz"_s);
    connect(space, &QAction::triggered, this, &frmMain::calculateSpace);
    m_cmdStartOptions->setMenu(startMenu);
    m_cmdQuit = newButton(central, u"cmdQuit"_s, m_ctx.tr(u"S&chliessen"_s));
    // The height is matched to the start button. With no spacing between them, the arrow and the
    // start button look like a single split button, and the arrow's own menu indicator is hidden
    // by the style sheet above.
    m_cmdStartOptions->setFixedHeight(m_cmdStartBackup->sizeHint().height());

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_cmdEasy);
    bottom->addStretch();
    auto* start = new QHBoxLayout;
    start->setSpacing(0);
    start->addWidget(m_cmdStartBackup);
    start->addWidget(m_cmdStartOptions);
    bottom->addLayout(start);
    bottom->addWidget(m_cmdQuit);

    auto* grid = new QGridLayout(central);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_listOrPanel, 1, 0);
    grid->addLayout(itemButtons, 1, 1);
    grid->addWidget(m_chkNurArchivDateien, 2, 0, 1, 2);
    grid->addLayout(bottom, 3, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    setCentralWidget(central);

    connect(m_cmdHinzu, &QPushButton::clicked, this, &frmMain::cmdHinzu_Click);
    connect(m_cmdEdit, &QPushButton::clicked, this, &frmMain::cmdEdit_Click);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmMain::cmdDelete_Click);
    connect(m_cmdTaskOptionen, &QPushButton::clicked, this, &frmMain::cmdTaskOptionen_Click);
    connect(m_cmdStartBackup, &QPushButton::clicked, this, &frmMain::startBackup);
    connect(m_cmdEasy, &QPushButton::clicked, this, &frmMain::showEasyMode);
    connect(m_cmdQuit, &QPushButton::clicked, this, &frmMain::cmdQuit_Click);
    // Only a user's toggle changes the job. showJob sets the box while m_filling is on, and that
    // change is ignored here.
    connect(m_chkNurArchivDateien, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_filling)
            return;
        m_ctx.job.onlyChangedFiles = checked;
        m_ctx.job.mblnChanged = true;
    });
    connect(m_list, &QTreeWidget::itemChanged, this, &frmMain::itemChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &frmMain::cmdEdit_Click);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &frmMain::updateCommandStates);
    connect(m_list, &MainListView::toggleKeyPressed, this, &frmMain::toggleSelected);
    connect(m_list, &MainListView::deleteKeyPressed, this, &frmMain::cmdDelete_Click);
    // After the drop has finished: the editor must not open inside the file manager's drag.
    connect(m_list, &MainListView::pathsDropped, this, &frmMain::pathsDropped, Qt::QueuedConnection);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &frmMain::headerClicked);
    // A right click first makes the row under the pointer current, so the edit menu's commands act
    // on that row. A click on empty space keeps the current selection.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (QTreeWidgetItem* item = m_list->itemAt(position))
            m_list->setCurrentItem(item);
        m_editMenu->exec(m_list->viewport()->mapToGlobal(position));
    });
}

// Shared helper for menu entries. An empty key sequence leaves the entry without a shortcut.
QAction* frmMain::addAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut,
                            void (frmMain::*slot)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void frmMain::buildMenus()
{
    AppContext& ctx = m_ctx;
    m_fileMenu = menuBar()->addMenu(ctx.tr(u"&Datei"_s));
    m_fileMenu->setObjectName(u"mnuDatei"_s);
    addAction(m_fileMenu, u"mnuNeu"_s, ctx.tr(u"&Neuer Auftrag"_s), QKeySequence(u"Ctrl+N"_s), &frmMain::newJob);
    addAction(m_fileMenu, u"mnuOeffnen"_s, ctx.tr(u"&Auftrag öffnen..."_s), QKeySequence(u"Ctrl+O"_s),
              &frmMain::openJob);
    addAction(m_fileMenu, u"mnuSpeichern"_s, ctx.tr(u"Auftrag &speichern"_s), QKeySequence(u"Ctrl+S"_s),
              &frmMain::saveJob);
    addAction(m_fileMenu, u"mnuSpeichernUnter"_s, ctx.tr(u"Auftrag speichern &unter..."_s), {}, &frmMain::saveJobAs);
    m_fileMenu->addSeparator();
    addAction(m_fileMenu, u"mnuVerknuepfung"_s, ctx.tr(u"&Verknüpfung auf Desktop erstellen"_s), {},
              &frmMain::createDesktopShortcut);
    m_fileMenu->addSeparator();
    addAction(m_fileMenu, u"mnuBackupStarten"_s, ctx.tr(u"B&ackup starten"_s), QKeySequence(u"F5"_s),
              &frmMain::startBackup);
    addAction(m_fileMenu, u"mnuBackupHerunterfahren"_s, ctx.tr(u"Backup starten und PC &herunterfahren"_s),
              QKeySequence(u"F12"_s), &frmMain::startBackupAndShutdown);
    m_fileMenu->addSeparator();
    m_languageMenu = m_fileMenu->addMenu(ctx.tr(u"&Sprache"_s));
    m_languageMenu->setObjectName(u"mnuSprache"_s);
    // The language entries are rebuilt each time the menu opens, so the check mark follows the
    // current language.
    connect(m_languageMenu, &QMenu::aboutToShow, this, &frmMain::fillLanguageMenu);
    m_recentSeparator = m_fileMenu->addSeparator();
    // RecentFiles::Count actions are created once and reused. fillRecentFiles sets their text,
    // path and visibility each time the file menu is about to show.
    for (int n = 1; n <= RecentFiles::Count; ++n) {
        QAction* recent = m_fileMenu->addAction(QString());
        recent->setObjectName(u"mnuRecent"_s + QString::number(n));
        // The path is read from the action's data when the action is triggered, so it is whatever
        // fillRecentFiles set last.
        connect(recent, &QAction::triggered, this, [this, recent] { openJobFile(recent->data().toString()); });
        m_recentActions.append(recent);
    }
    m_fileMenu->addSeparator();
    QAction* quit = m_fileMenu->addAction(ctx.tr(u"&Beenden"_s));
    quit->setObjectName(u"mnuBeenden"_s);
    quit->setShortcut(QKeySequence(u"Ctrl+Q"_s));
    // Quitting goes through close(), so it passes the run and save questions in closeEvent.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(m_fileMenu, &QMenu::aboutToShow, this, &frmMain::fillRecentFiles);

    m_editMenu = menuBar()->addMenu(ctx.tr(u"&Bearbeiten"_s));
    m_editMenu->setObjectName(u"mnuBearbeiten"_s);
    addAction(m_editMenu, u"mnuHinzu"_s, ctx.tr(u"Element &hinzufügen..."_s), QKeySequence(u"Ctrl+H"_s),
              &frmMain::cmdHinzu_Click);
    m_mnuEdit = addAction(m_editMenu, u"mnuEdit"_s, ctx.tr(u"Element &bearbeiten..."_s), {}, &frmMain::cmdEdit_Click);
    m_mnuDelete = addAction(m_editMenu, u"mnuDelete"_s, ctx.tr(u"Element &entfernen"_s), {}, &frmMain::cmdDelete_Click);
    m_editMenu->addSeparator();
    m_mnuSourceFolder = addAction(m_editMenu, u"mnuQuellOrdner"_s, ctx.tr(u"&Quell-Ordner öffnen"_s),
                                  QKeySequence(u"F3"_s), &frmMain::openSourceFolder);
    m_mnuBackupFolder = addAction(m_editMenu, u"mnuSicherungsOrdner"_s, ctx.tr(u"&Sicherungs-Ordner öffnen"_s),
                                  QKeySequence(u"Ctrl+K"_s), &frmMain::openBackupFolder);
    m_editMenu->addSeparator();
    m_mnuToggleAll = addAction(m_editMenu, u"mnuAlleAktivieren"_s, ctx.tr(u"&Alle aktivieren/deaktivieren"_s),
                               QKeySequence(u"Ctrl+A"_s), &frmMain::toggleAll);
    m_editMenu->addSeparator();
    addAction(m_editMenu, u"mnuTaskOptionen"_s, ctx.tr(u"Einstellungen für den aktuellen Auftrag..."_s), {},
              &frmMain::cmdTaskOptionen_Click);
    // The entries' states are refreshed whenever the menu opens, including when it opens as the
    // list's context menu.
    connect(m_editMenu, &QMenu::aboutToShow, this, &frmMain::updateCommandStates);

    QMenu* extras = menuBar()->addMenu(ctx.tr(u"E&xtras"_s));
    extras->setObjectName(u"mnuExtras"_s);
    addAction(extras, u"mnuAutoBackups"_s, ctx.tr(u"&Automatische Datensicherungen..."_s), QKeySequence(u"F6"_s),
              &frmMain::notYetAvailable);
    addAction(extras, u"mnuAufraeumen"_s, ctx.tr(u"&Aufräumen..."_s), QKeySequence(u"F8"_s), &frmMain::notYetAvailable);
    addAction(extras, u"mnuRestore"_s, ctx.tr(u"&Wiederherstellungs-Assistent..."_s), QKeySequence(u"Ctrl+F5"_s),
              &frmMain::notYetAvailable);
    addAction(extras, u"mnuCheck"_s, ctx.tr(u"&Datensicherung überprüfen..."_s), QKeySequence(u"F9"_s),
              &frmMain::notYetAvailable);
    QMenu* administration = extras->addMenu(ctx.tr(u"&Verwaltungsfunktionen"_s));
    addAction(administration, u"mnuDiscFormatieren"_s, ctx.tr(u"&Disc formatieren..."_s), {},
              &frmMain::notYetAvailable);
    addAction(administration, u"mnuTapeFormatieren"_s, ctx.tr(u"&Tape formatieren..."_s), {},
              &frmMain::notYetAvailable);
    extras->addSeparator();
    addAction(extras, u"mnuOptionen"_s, ctx.tr(u"&Optionen..."_s), {}, &frmMain::showOptions);
    addAction(extras, u"mnuEasyMode"_s, ctx.tr(u"Wechseln zum einfachen Modus..."_s), {}, &frmMain::showEasyMode);

    QMenu* help = menuBar()->addMenu(ctx.tr(u"&Hilfe"_s));
    help->setObjectName(u"mnuHilfe"_s);
    addAction(help, u"mnuIndex"_s, ctx.tr(u"&Index"_s), QKeySequence(u"F1"_s), &frmMain::showHelpIndex);
    addAction(help, u"mnuSupport"_s, ctx.tr(u"&Technischer Support im Internet"_s), {}, &frmMain::showSupportPage);
    addAction(help, u"mnuWeb"_s, ctx.tr(u"&%1 im Internet"_s, {MakerPages::MakerName}), {}, &frmMain::showHomePage);
    help->addSeparator();
    addAction(help, u"mnuInfo"_s, ctx.tr(u"&Info..."_s), {}, &frmMain::showAbout);
}

void frmMain::fillRecentFiles()
{
    // entries.value gives an empty string past the end of the list, and an empty path hides its
    // action. With two stored files, "&1 name" and "&2 name" are shown and the rest are hidden;
    // with none, the separator is hidden as well.
    const QStringList entries = recentFiles(m_ctx.registry);
    bool anyShown = false;
    for (int n = 0; n < m_recentActions.size(); ++n) {
        const QString path = entries.value(n);
        QAction* action = m_recentActions[n];
        action->setText(u'&' + QString::number(n + 1) + u' ' + QFileInfo(path).fileName());
        action->setData(path);
        action->setVisible(!path.isEmpty());
        anyShown = anyShown || !path.isEmpty();
    }
    m_recentSeparator->setVisible(anyShown);
}

void frmMain::fillLanguageMenu()
{
    m_languageMenu->clear();
    for (const LanguageEntry& entry : m_ctx.translator.languageMenuEntries()) {
        QAction* action = m_languageMenu->addAction(entry.displayName);
        action->setCheckable(true);
        action->setChecked(entry.checked);
        const QString fileName = entry.fileName;
        // The file name is captured by value, because the entry is only valid inside the loop.
        connect(action, &QAction::triggered, this, [this, fileName] { changeLanguage(fileName); });
    }
}

void frmMain::updateCommandStates()
{
    // During a run, runWithProgress controls the enabled states and restores them afterwards, so a
    // change of selection must not re-enable commands here.
    if (m_running)
        return;
    const bool selected = m_list->currentItem() != nullptr;
    for (QAction* action : {m_mnuEdit, m_mnuDelete, m_mnuSourceFolder, m_mnuBackupFolder})
        action->setEnabled(selected);
    m_cmdEdit->setEnabled(selected);
    m_cmdDelete->setEnabled(selected);
    // Toggle-all needs only a non-empty list, not a selection.
    m_mnuToggleAll->setEnabled(m_list->topLevelItemCount() > 0);
}

void frmMain::showWindow()
{
    // Only Maximized is taken from the stored state; a window stored as minimized or normal opens
    // normal.
    if (m_settings.windowState == MainWindowSettings::Maximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first column's width is set only on the first show, when the viewport has its real
    // width. Later shows keep the widths the user has set.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The viewport width is converted to twips because the stored widths are in twips; the result
    // is converted back to pixels for the header.
    const int listWidth = Twips::fromPixels(m_list->viewport()->width());
    m_list->header()->resizeSection(0, Twips::toPixels(m_settings.firstColumnWidth(listWidth)));
}

void frmMain::showEasyMode()
{
    // Stores easy mode as the start mode; showFromEasyMode stores 0 again.
    m_ctx.settings.setNumber(Setting::EasyMode, 1);
    hide();
    // The easy-mode window is created on first use and reused afterwards.
    if (!m_easyMode)
        m_easyMode = std::make_unique<frmMainEasyMode>(m_ctx, *this);
    m_easyMode->show();
    m_easyMode->raise();
    m_easyMode->activateWindow();
}

void frmMain::showFromEasyMode()
{
    m_ctx.settings.setNumber(Setting::EasyMode, 0);
    if (m_easyMode)
        m_easyMode->closeForMainWindow();
    // The list is rebuilt from the table before the window shows again.
    subRefreshList();
    showWindow();
}

void frmMain::showJob()
{
    // m_filling keeps the check box's toggled handler from writing the job and marking it as
    // changed.
    m_filling = true;
    m_chkNurArchivDateien->setChecked(m_ctx.job.onlyChangedFiles);
    m_filling = false;
    setWindowTitle(m_ctx.job.caption);
    subRefreshList();
    fillRecentFiles();
}

void frmMain::subRefreshList(qint32 selectId)
{
    // Keeps the given item, or otherwise the one that was selected before the rebuild. If that
    // item is gone, for example after a deletion, the first row is selected, or no row in an empty
    // list.
    const qint32 keep = selectId > 0 ? selectId : selectedItemId();
    // Adding rows and setting their check states fires itemChanged; m_filling makes that handler
    // ignore these signals.
    m_filling = true;
    m_list->clear();
    for (const JobItem& item : JobItems::readItems(*m_ctx.job.table)) {
        auto* row = new QTreeWidgetItem(m_list, {item.BackupFrom, item.BackupTo});
        row->setData(0, Qt::UserRole, item.IdBackup);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, item.Checked ? Qt::Checked : Qt::Unchecked);
        row->setToolTip(0, item.BackupFrom);
        row->setToolTip(1, item.BackupTo);
    }
    // A sort chosen by clicking a column header is applied again after each rebuild; an unsorted
    // list keeps the table's order.
    if (m_sort.sorted())
        m_list->sortItems(m_sort.column(), m_sort.order());
    QTreeWidgetItem* current = m_list->findItem(keep);
    m_list->setCurrentItem(current ? current : m_list->topLevelItem(0));
    m_filling = false;
    updateCommandStates();
}

qint32 frmMain::selectedItemId() const
{
    return MainListView::itemId(m_list->currentItem());
}

void frmMain::setItemChecked(qint32 itemId, bool checked)
{
    // Searches the job table from its first row for the item's id. An id that is not found leaves
    // the field unwritten, and the record set is then at its end.
    cRecordset& table = *m_ctx.job.table;
    table.MoveFirst();
    table.Find(JobColumn::IdBackup + u"="_s + QString::number(itemId));
    if (!table.Eof())
        table.setFields(JobColumn::Checked, checked);
}

void frmMain::itemChanged(QTreeWidgetItem* item, int column)
{
    // Only check-box changes in the first column count. The rebuild and toggleAll set m_filling
    // and write the table themselves.
    if (m_filling || column != 0)
        return;
    // The changed row becomes current, so clicking a check box also selects its row.
    m_list->setCurrentItem(item);
    setItemChecked(MainListView::itemId(item), item->checkState(0) == Qt::Checked);
    m_ctx.job.mblnChanged = true;
}

void frmMain::toggleSelected()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // Setting the check state fires itemChanged, which writes the table and marks the job as
    // changed. The selection then moves down one row, so repeated key presses walk down the list.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (QTreeWidgetItem* next = m_list->itemBelow(item))
        m_list->setCurrentItem(next);
}

void frmMain::toggleAll()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* current = m_list->currentItem();
    // Every row takes the opposite of the current row's state: a checked current row unchecks all
    // rows, and an unchecked one checks all rows. With no current row, all rows are unchecked.
    const bool checked = current && current->checkState(0) != Qt::Checked;
    // m_filling keeps itemChanged from moving the selection to each row in turn, so the loop
    // writes the table directly instead.
    m_filling = true;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        setItemChecked(MainListView::itemId(item), checked);
    }
    m_filling = false;
    m_list->setCurrentItem(current);
    m_ctx.job.mblnChanged = true;
}

void frmMain::headerClicked(int column)
{
    // m_sort advances the column's sort state. When it reports that there is no sort, the list is
    // rebuilt to bring back the table's order, because sortItems cannot undo a sort.
    m_sort.headerClicked(column);
    QHeaderView* header = m_list->header();
    header->setSortIndicatorShown(m_sort.sorted());
    if (!m_sort.sorted()) {
        subRefreshList();
        return;
    }
    header->setSortIndicator(m_sort.column(), m_sort.order());
    m_list->sortItems(m_sort.column(), m_sort.order());
}

void frmMain::cmdHinzu_Click()
{
    m_itemEditing->addNew();
}

void frmMain::cmdEdit_Click()
{
    // Nothing is edited when selectedItemId gives 0.
    if (const qint32 itemId = selectedItemId())
        m_itemEditing->edit(itemId);
}

void frmMain::cmdDelete_Click()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    MessageRequest question;
    question.text = m_ctx.tr(u"Möchten Sie den Eintrag %1 aus dem Backup entfernen?"_s, {item->text(0)});
    question.buttons = vb::YesNo | vb::Exclamation;
    question.title = m_ctx.tr(u"Eintrag entfernen"_s);
    if (ShowMessage(m_ctx, question) != vb::Yes)
        return;
    // The row index is taken before the rebuild, so the row that now sits at that position is
    // selected; if the last row was deleted, the first row is selected. Deleting row 2 of 3
    // selects the former row 3, and deleting row 3 of 3 selects row 1.
    const int row = m_list->indexOfTopLevelItem(item);
    JobItems::removeItem(*m_ctx.job.table, MainListView::itemId(item));
    subRefreshList();
    QTreeWidgetItem* atRow = m_list->topLevelItem(row);
    m_list->setCurrentItem(atRow ? atRow : m_list->topLevelItem(0));
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
    m_ctx.job.mblnChanged = true;
}

void frmMain::pathsDropped(const QStringList& paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The first path with the editor shown; the others take its values. Cancelling the first stops.
        if (!m_itemEditing->addPath(paths[i], i > 0))
            return;
    }
}

void frmMain::addFromCommandLine(const ItemToAdd& item)
{
    m_itemEditing->addFromCommandLine(item);
    // The list is rebuilt after the item is in the table, before the job's "CHK" property is set.
    subRefreshList();
    if (item.verify)
        subSetTaskProperty(*m_ctx.job.table, u"CHK"_s, u"1"_s);
}

void frmMain::openSourceFolder()
{
    // The item is looked up in the table by the selected row's id; without a match, nothing
    // happens.
    const std::optional<JobItem> item = findJobItem(*m_ctx.job.table, selectedItemId());
    if (!item)
        return;
    if (item->iOption1 != 0) // the data of a mail program or browser: found by a later version
        return showNotYetAvailable(m_ctx);
    OpenFolderView(m_ctx, sourceFolderOf(*item));
}

void frmMain::openBackupFolder()
{
    const std::optional<JobItem> item = findJobItem(*m_ctx.job.table, selectedItemId());
    if (!item)
        return;
    // Backups on the FTP server and on tape are looked at in the restore wizard.
    if (isRemoteBackupPath(item->BackupTo) || isTapeDestination(item->BackupTo))
        return showNotYetAvailable(m_ctx);
    OpenFolderView(m_ctx, backupFolderOf(*item));
}

void frmMain::cmdTaskOptionen_Click()
{
    // The job counts as changed only when the options dialog reports a change.
    if (frmTaskOptionen::showFor(m_ctx, this))
        m_ctx.job.mblnChanged = true;
}

void frmMain::newJob()
{
    // Each load and save is followed by showJob, so the check box, title, list and recent files
    // reflect the job now in memory.
    LoadBackupSet(m_ctx, QString(), true, false, QString());
    showJob();
}

void frmMain::openJob()
{
    LoadBackupSet(m_ctx, QString(), false, false, QString());
    showJob();
}

void frmMain::openJobFile(const QString& fileName)
{
    LoadBackupSet(m_ctx, fileName, false, false, QString());
    showJob();
}

void frmMain::saveJob()
{
    // Saves under the job's current file name, while saveJobAs passes an empty name instead.
    SaveBackupSet(m_ctx, m_ctx.job.fileName);
    showJob();
}

void frmMain::saveJobAs()
{
    SaveBackupSet(m_ctx, QString());
    showJob();
}

void frmMain::createDesktopShortcut()
{
    const QString jobFile = m_ctx.job.fileName;
    // tell shows a message that has only a text and a buttons value.
    const auto tell = [this](const QString& text, int icon) { ShowMessage(m_ctx, {.text = text, .buttons = icon}); };
    const QString success = m_ctx.tr(u"Die Verknüpfung zu diesem Backup-Auftrag wurde auf dem Desktop erstellt."_s);
    const QString desktop = QDir(DesktopLauncher::desktopFolder()).canonicalPath();
    // Canonical paths make the comparison hold across links and different spellings of the same
    // folder. The check on the desktop path keeps an empty desktop path from ever matching.
    if (!jobFile.isEmpty() && !desktop.isEmpty() && QFileInfo(jobFile).canonicalPath() == desktop)
        return tell(success, vb::Information); // the job itself is on the desktop
    if (jobFile.isEmpty())
        return tell(m_ctx.tr(u"Bitte speichern Sie den Auftrag erst ab!"_s), vb::Information);
    const QString program = QCoreApplication::applicationFilePath();
    // The shortcut starts this program with "/start" and the job's absolute path, and is named
    // after the job's title.
    if (CreateShortcut(m_ctx, QString(), program, JobTitle(jobFile),
                       {u"/start"_s, QFileInfo(jobFile).absoluteFilePath()}, ShortcutLocation::Desktop))
        tell(success, vb::Information);
    else
        tell(m_ctx.tr(u"Die Verknüpfung konnte aus unbekannten Gründen nicht erstellt werden."_s), vb::Critical);
}

void frmMain::changeLanguage(const QString& fileName)
{
    SetLanguage(m_ctx.registry, m_ctx.translator, fileName);
    // The windows are built again in the new language; a window kept open (the save question cancelled)
    // stops the switch, and the language applies at the next start.
    m_restarting = true;
    // m_restarting keeps closeEvent from emitting programEnded, because the program goes on with
    // new windows. It is reset whether or not the window actually closed.
    const bool closed = close();
    m_restarting = false;
    if (closed)
        emit restartRequested();
}

void frmMain::startBackup()
{
    // Run mode 0 shows the progress panel. Mode 3, the space calculation, keeps the list in view
    // and reports through the status bar.
    runWithProgress(0, [this] { m_run.subMakeBackupNow(QString()); });
}

void frmMain::calculateSpace()
{
    runWithProgress(3, [this] { m_run.subCalculateSpace(); });
}

void frmMain::startBackupAndShutdown()
{
    bool poweringOff = false;
    // The work runs synchronously inside runWithProgress, so the reference to poweringOff is still
    // valid when it is set. The program closes only after the controls have been restored.
    runWithProgress(0, [this, &poweringOff] { poweringOff = subStartBackupAndShutdown(m_ctx, m_run, m_session); });
    if (poweringOff)
        closeProgram();
}

void frmMain::runWithProgress(int runMode, const std::function<void()>& work)
{
    // A second start during a run is ignored. m_running also stops updateCommandStates from
    // changing anything.
    if (m_running)
        return;
    m_running = true;
    const QList<JobItem> items = JobItems::readItems(*m_ctx.job.table);
    // The panel's counter gets the number of checked items; with 3 of 5 items checked it reads "1
    // von 3".
    const auto active = std::count_if(items.begin(), items.end(), [](const JobItem& item) { return item.Checked; });

    // Every control but the cancel button is off during the run.
    QList<QAction*> disabledActions;
    // Only actions that were enabled are disabled and remembered. Actions that were already off,
    // such as edit with no selection, stay off after the run.
    for (QAction* action : findChildren<QAction*>()) {
        if (action->isEnabled() && !action->isSeparator()) {
            action->setEnabled(false);
            disabledActions.append(action);
        }
    }
    QList<QWidget*> disabledControls;
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_list, m_cmdHinzu, m_cmdEdit, m_cmdDelete, m_cmdTaskOptionen,
                                         m_chkNurArchivDateien, m_cmdStartBackup, m_cmdStartOptions, m_cmdEasy}) {
        if (control->isEnabled()) {
            control->setEnabled(false);
            disabledControls.append(control);
        }
    }
    // During the run, the quit button cancels the run; cmdQuit_Click checks the run flag to decide
    // what to do.
    m_cmdQuit->setText(m_ctx.tr(u"&Abbrechen"_s));
    m_cmdQuit->setFocus();
    if (runMode == 0) {
        m_panel->startRun(int(active));
        m_listOrPanel->setCurrentWidget(m_panel);
    }
    m_statusTimer.start();

    // The call blocks until the run ends. A QvError is reported as an error of subMakeBackupNow,
    // also for the space calculation, and the restore steps below still run.
    try {
        work();
    } catch (const QvError& error) {
        ShowProcedureError(m_ctx, u"subMakeBackupNow"_s, error.number(), error.description());
    }

    m_statusTimer.stop();
    // The space calculation's running total stays in the status bar only while the calculation
    // runs.
    if (runMode == 3)
        statusBar()->clearMessage();
    m_listOrPanel->setCurrentWidget(m_list);
    m_cmdQuit->setText(m_ctx.tr(u"S&chliessen"_s));
    for (QAction* action : disabledActions)
        action->setEnabled(true);
    for (QWidget* control : disabledControls)
        control->setEnabled(true);
    m_running = false;
    // Rebuilds the list and refreshes the command states now that m_running is off.
    subRefreshList();
    // A close confirmed with yes during the run is carried out now that the run is over.
    if (m_endAfterRun) {
        m_endAfterRun = false;
        closeProgram();
    }
}

void frmMain::statusTimerTick()
{
    // In the space calculation (mode 3), the status bar shows the bytes counted so far; in other
    // modes, the tick drives the panel's file-bar indicator.
    if (m_ctx.run.RunMode == 3)
        statusBar()->showMessage(fctSizeText(m_ctx.run.totalBytes));
    else
        m_panel->tick();
}

void frmMain::cmdQuit_Click()
{
    // While a backup runs, the button cancels it instead of closing the window.
    if (m_ctx.run.BackupRunning)
        m_run.CancelBackup();
    else
        close();
}

void frmMain::notYetAvailable()
{
    showNotYetAvailable(m_ctx);
}

void frmMain::showOptions()
{
    frmBackupOptions::showOptions(m_ctx, this);
}

void frmMain::showHelpIndex()
{
    openHelpPage(m_ctx.programFolder, u"index.html"_s);
}

void frmMain::showSupportPage()
{
    OpenFolderView(m_ctx, MakerPages::Support);
}

void frmMain::showHomePage()
{
    OpenFolderView(m_ctx, MakerPages::Home);
}

void frmMain::showAbout()
{
    frmAbout::showAbout(m_ctx, this);
}

bool frmMain::closeProgram()
{
    return close();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // A close during a run never closes at once. On yes, the run is cancelled and m_endAfterRun
    // makes runWithProgress close the window once the run returns; on no, nothing changes.
    if (m_ctx.run.BackupRunning) {
        const int answer = m_ctx.ui.messageBox(
            m_ctx.tr(
                u"Das Backup ist noch nicht abgeschlossen. Möchten Sie das Backup wirklich abbrechen und beenden?"_s),
            vb::YesNo | vb::Exclamation, m_ctx.tr(u"%Productname%"_s));
        if (answer == vb::Yes) {
            m_run.CancelBackup();
            m_endAfterRun = true; // once the run has stopped
        }
        return event->ignore();
    }
    // fctUnload offers to save the job. Cancelling keeps the window open, which also stops a
    // language switch.
    if (!fctUnload())
        return event->ignore();
    event->accept();
    // The easy-mode window is hidden along with the main window.
    if (m_easyMode)
        m_easyMode->hide();
    // programEnded is emitted only when the program really ends, not when it restarts in a new
    // language.
    if (!m_restarting)
        emit programEnded();
}

bool frmMain::fctUnload()
{
    if (!offerToSaveChanges(m_ctx))
        return false;
    const CurrentJob& job = m_ctx.job;
    Registry& registry = m_ctx.registry;
    // Only a job that has a file name is remembered as the last job.
    if (!job.fileName.isEmpty())
        m_ctx.settings.setText(Setting::LastJobFile, job.fileName);
    if (m_shownOnce) { // a window that stayed hidden (easy mode) keeps what was stored
        m_settings.windowState = isMinimized()   ? MainWindowSettings::Minimized
                                 : isMaximized() ? MainWindowSettings::Maximized
                                                 : MainWindowSettings::Normal;
        // For a maximized or minimized window, the normal geometry is stored, so the next start
        // gets back the size the window had before; a window maximized from 800x600 pixels stores
        // 800x600 converted to twips.
        const QSize normalSize = m_settings.windowState != MainWindowSettings::Normal && normalGeometry().isValid()
                                     ? normalGeometry().size()
                                     : size();
        m_settings.Width = Twips::fromPixels(normalSize.width());
        m_settings.Height = Twips::fromPixels(normalSize.height());
        // Both column widths are stored in twips, like the window size.
        m_settings.ColumnHeader1 = Twips::fromPixels(m_list->header()->sectionSize(0));
        m_settings.ColumnHeader2 = Twips::fromPixels(m_list->header()->sectionSize(1));
    }
    m_settings.store(registry);
    hide();
    return true;
}
