/*
 * Runs the full-mode main window: a checkable list of the current job's items, with buttons and
 * menus for editing items, opening and saving jobs, starting a backup or a space count, and
 * opening the other tools. The job lives in m_ctx.job. showJob and refreshList copy it into the
 * controls, while the editing paths write changes back into the job's table and set
 * m_ctx.job.changed. m_filling is raised whenever the code itself changes the list or the check
 * box, so the change handlers ignore those updates. runWithProgress locks the window for a run and
 * restores it afterwards, and closeEvent with confirmClose decides whether the program may end and
 * stores the window's size and column widths.
 */
#include "windows/ui/MainWindow.h"

#include "cleanup/ui/CleanupWindow.h"
#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "engine/RemoteBackupPath.h"
#include "engine/ShellLink.h"
#include "engine/ShowMessage.h"
#include "engine/ShutdownAfterBackup.h"
#include "engine/SizeText.h"
#include "engine/TapePath.h"
#include "engine/VolumeLabel.h"
#include "platform/DesktopLauncher.h"
#include "platform/ProcessControl.h"
#include "restore/ui/RestoreWizard.h"
#include "scheduler/ui/AutoBackupListDialog.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/RecentFiles.h"
#include "store/Twips.h"
#include "store/ui/HelpPage.h"
#include "store/ui/TranslateForm.h"
#include "util/QvError.h"
#include "windows/ItemFolders.h"
#include "windows/ItemToAdd.h"
#include "windows/MakerPages.h"
#include "windows/NotYetAvailable.h"
#include "windows/ui/AboutDialog.h"
#include "windows/ui/BackupOptionsDialog.h"
#include "windows/ui/BackupWizard.h"
#include "windows/ui/CheckWizard.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/ItemEditing.h"
#include "windows/ui/JobOptionsDialog.h"
#include "windows/ui/MainListView.h"
#include "windows/ui/OpenFolderView.h"
#include "windows/ui/RunProgressPanel.h"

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
// Searches a fresh read of the table and returns nullopt when no item has that number.
std::optional<JobItem> findJobItem(const Recordset& table, qint32 itemId)
{
    for (const JobItem& item : JobItems::readItems(table))
        if (item.idBackup == itemId)
            return item;
    return std::nullopt;
}

QPushButton* newButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // With auto-default off, Enter does not go to whichever button last had focus.
    button->setAutoDefault(false);
    return button;
}
} // namespace

MainWindow::MainWindow(AppContext& ctx, BackupRun& run, SessionControl& session, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_run(run), m_session(session),
      m_settings(MainWindowSettings::read(ctx.registry))
{
    setObjectName(u"mainWindow"_s);
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    buildControls();
    buildMenus();
    validateAccessKeys(this);
    // Created after buildControls because it needs m_list. Its callback rebuilds the list and
    // selects the item number it receives.
    m_itemEditing = std::make_unique<ItemEditing>(ctx, this, m_list, [this](qint32 itemId) { refreshList(itemId); });

    // Sizes are kept in twips and converted to pixels. The minimum is fixed, and the starting size
    // comes from the stored settings.
    setMinimumSize(Twips::toPixels(5205), Twips::toPixels(4395));
    resize(Twips::toPixels(m_settings.width), Twips::toPixels(m_settings.height));
    // Ticks once a second, only while runWithProgress has it started.
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &MainWindow::statusTimerTick);
    showJob();
}

MainWindow::~MainWindow() = default;

RunProgressView* MainWindow::progressView()
{
    return m_panel;
}

void MainWindow::buildControls()
{
    auto* central = new QWidget(this);
    auto* label1 = new QLabel(m_ctx.tr(u"Z&u sichernde Daten:"_s), central);
    label1->setObjectName(u"Label1"_s);
    m_list = new MainListView(central);
    label1->setBuddy(m_list);
    m_list->setHeaderLabels({m_ctx.tr(u"Pfad"_s), m_ctx.tr(u"Sichern nach"_s)});
    m_panel = new RunProgressPanel(m_ctx, central);
    // The list and the progress panel share one place; runWithProgress switches to the panel for
    // backups and back to the list afterwards.
    m_listOrPanel = new QStackedWidget(central);
    m_listOrPanel->addWidget(m_list);
    m_listOrPanel->addWidget(m_panel);

    m_cmdAddItem = newButton(central, u"cmdHinzu"_s, m_ctx.tr(u"Hin&zufügen..."_s));
    m_cmdAddItem->setToolTip(m_ctx.tr(u"Fügen Sie dem Auftrag ein neues Element hinzu"_s));
    m_cmdEdit = newButton(central, u"cmdEdit"_s, m_ctx.tr(u"B&earbeiten"_s));
    m_cmdDelete = newButton(central, u"cmdDelete"_s, m_ctx.tr(u"En&tfernen"_s));
    m_cmdTaskOptionen = newButton(central, u"cmdTaskOptionen"_s, m_ctx.tr(u"&Einstellungen..."_s));
    auto* itemButtons = new QVBoxLayout;
    itemButtons->addWidget(m_cmdAddItem);
    itemButtons->addWidget(m_cmdEdit);
    itemButtons->addWidget(m_cmdDelete);
    itemButtons->addStretch();
    itemButtons->addWidget(m_cmdTaskOptionen);

    m_chkArchivedFilesOnly = new QCheckBox(m_ctx.tr(u"&Nur geänderte Dateien sichern"_s), central);
    m_chkArchivedFilesOnly->setObjectName(u"chkNurArchivDateien"_s);
    // Only the starting state; showJob sets it from the job.
    m_chkArchivedFilesOnly->setChecked(true);

    m_cmdEasy = newButton(central, u"cmdEasy"_s, m_ctx.tr(u"&Easy"_s));
    m_cmdStartBackup = newButton(central, u"cmdStartBackup"_s, m_ctx.tr(u"Backup &starten"_s));
    m_cmdStartBackup->setIcon(QIcon::fromTheme(u"media-playback-start"_s));
    m_cmdStartOptions = new QToolButton(central);
    m_cmdStartOptions->setObjectName(u"cmdStartOptions"_s);
    m_cmdStartOptions->setArrowType(Qt::DownArrow);
    m_cmdStartOptions->setPopupMode(QToolButton::InstantPopup);
    // Hides the menu indicator, because the arrow type already draws the down arrow.
    m_cmdStartOptions->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    auto* startMenu = new QMenu(m_cmdStartOptions);
    QAction* space = startMenu->addAction(m_ctx.tr(u"Speicherplatz berechnen"_s));
    space->setObjectName(u"mnuSpeicherplatz"_s);
    connect(space, &QAction::triggered, this, &MainWindow::calculateSpace);
    m_cmdStartOptions->setMenu(startMenu);
    m_cmdQuit = newButton(central, u"cmdQuit"_s, m_ctx.tr(u"S&chliessen"_s));
    // With the same height and no spacing between them, the two buttons form one split button.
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
    grid->addWidget(m_chkArchivedFilesOnly, 2, 0, 1, 2);
    grid->addLayout(bottom, 3, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    setCentralWidget(central);

    connect(m_cmdAddItem, &QPushButton::clicked, this, &MainWindow::addItemClicked);
    connect(m_cmdEdit, &QPushButton::clicked, this, &MainWindow::editClicked);
    connect(m_cmdDelete, &QPushButton::clicked, this, &MainWindow::deleteClicked);
    connect(m_cmdTaskOptionen, &QPushButton::clicked, this, &MainWindow::jobOptionsClicked);
    connect(m_cmdStartBackup, &QPushButton::clicked, this, &MainWindow::startBackup);
    connect(m_cmdEasy, &QPushButton::clicked, this, &MainWindow::showEasyMode);
    connect(m_cmdQuit, &QPushButton::clicked, this, &MainWindow::quitClicked);
    // showJob sets the box with m_filling raised, so only the user's toggles are written to the
    // job and mark it changed.
    connect(m_chkArchivedFilesOnly, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_filling)
            return;
        m_ctx.job.onlyChangedFiles = checked;
        m_ctx.job.changed = true;
    });
    connect(m_list, &QTreeWidget::itemChanged, this, &MainWindow::itemChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &MainWindow::editClicked);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &MainWindow::updateCommandStates);
    connect(m_list, &MainListView::toggleKeyPressed, this, &MainWindow::toggleSelected);
    connect(m_list, &MainListView::deleteKeyPressed, this, &MainWindow::deleteClicked);
    // After the drop has finished: the editor must not open inside the file manager's drag.
    connect(m_list, &MainListView::pathsDropped, this, &MainWindow::pathsDropped, Qt::QueuedConnection);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &MainWindow::headerClicked);
    // A right click first makes the row under the cursor current, so the Bearbeiten commands act
    // on it. Clicking empty space keeps the previous selection.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (QTreeWidgetItem* item = m_list->itemAt(position))
            m_list->setCurrentItem(item);
        m_editMenu->exec(m_list->viewport()->mapToGlobal(position));
    });
}

QAction* MainWindow::addAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut,
                               void (MainWindow::*slot)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void MainWindow::buildMenus()
{
    AppContext& ctx = m_ctx;
    m_fileMenu = menuBar()->addMenu(ctx.tr(u"&Datei"_s));
    m_fileMenu->setObjectName(u"mnuDatei"_s);
    addAction(m_fileMenu, u"mnuNeu"_s, ctx.tr(u"&Neuer Auftrag"_s), QKeySequence(u"Ctrl+N"_s), &MainWindow::newJob);
    addAction(m_fileMenu, u"mnuOeffnen"_s, ctx.tr(u"&Auftrag öffnen..."_s), QKeySequence(u"Ctrl+O"_s),
              &MainWindow::openJob);
    addAction(m_fileMenu, u"mnuSpeichern"_s, ctx.tr(u"Auftrag &speichern"_s), QKeySequence(u"Ctrl+S"_s),
              &MainWindow::saveJob);
    addAction(m_fileMenu, u"mnuSpeichernUnter"_s, ctx.tr(u"Auftrag speichern &unter..."_s), {}, &MainWindow::saveJobAs);
    m_fileMenu->addSeparator();
    addAction(m_fileMenu, u"mnuVerknuepfung"_s, ctx.tr(u"&Verknüpfung auf Desktop erstellen"_s), {},
              &MainWindow::createDesktopShortcut);
    m_fileMenu->addSeparator();
    addAction(m_fileMenu, u"mnuBackupStarten"_s, ctx.tr(u"B&ackup starten"_s), QKeySequence(u"F5"_s),
              &MainWindow::startBackup);
    addAction(m_fileMenu, u"mnuBackupHerunterfahren"_s, ctx.tr(u"Backup starten und PC &herunterfahren"_s),
              QKeySequence(u"F12"_s), &MainWindow::startBackupAndShutdown);
    m_fileMenu->addSeparator();
    m_languageMenu = m_fileMenu->addMenu(ctx.tr(u"&Sprache"_s));
    m_languageMenu->setObjectName(u"mnuSprache"_s);
    connect(m_languageMenu, &QMenu::aboutToShow, this, &MainWindow::fillLanguageMenu);
    m_recentSeparator = m_fileMenu->addSeparator();
    // RecentFiles::Count entries are created once; fillRecentFiles only relabels and hides them
    // each time the menu opens.
    for (int n = 1; n <= RecentFiles::Count; ++n) {
        QAction* recent = m_fileMenu->addAction(QString());
        recent->setObjectName(u"mnuRecent"_s + QString::number(n));
        // The path is read from the action's data when it fires, so it is the one fillRecentFiles
        // stored last.
        connect(recent, &QAction::triggered, this, [this, recent] { openJobFile(recent->data().toString()); });
        m_recentActions.append(recent);
    }
    m_fileMenu->addSeparator();
    QAction* quit = m_fileMenu->addAction(ctx.tr(u"&Beenden"_s));
    quit->setObjectName(u"mnuBeenden"_s);
    quit->setShortcut(QKeySequence(u"Ctrl+Q"_s));
    // Beenden goes through close, and so through closeEvent and its save question.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(m_fileMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentFiles);

    m_editMenu = menuBar()->addMenu(ctx.tr(u"&Bearbeiten"_s));
    m_editMenu->setObjectName(u"mnuBearbeiten"_s);
    addAction(m_editMenu, u"mnuHinzu"_s, ctx.tr(u"Element &hinzufügen..."_s), QKeySequence(u"Ctrl+H"_s),
              &MainWindow::addItemClicked);
    m_mnuEdit = addAction(m_editMenu, u"mnuEdit"_s, ctx.tr(u"Element &bearbeiten..."_s), {}, &MainWindow::editClicked);
    m_mnuDelete =
        addAction(m_editMenu, u"mnuDelete"_s, ctx.tr(u"Element &entfernen"_s), {}, &MainWindow::deleteClicked);
    m_editMenu->addSeparator();
    m_mnuSourceFolder = addAction(m_editMenu, u"mnuQuellOrdner"_s, ctx.tr(u"&Quell-Ordner öffnen"_s),
                                  QKeySequence(u"F3"_s), &MainWindow::openSourceFolder);
    m_mnuBackupFolder = addAction(m_editMenu, u"mnuSicherungsOrdner"_s, ctx.tr(u"&Sicherungs-Ordner öffnen"_s),
                                  QKeySequence(u"Ctrl+K"_s), &MainWindow::openBackupFolder);
    m_editMenu->addSeparator();
    m_mnuToggleAll = addAction(m_editMenu, u"mnuAlleAktivieren"_s, ctx.tr(u"&Alle aktivieren/deaktivieren"_s),
                               QKeySequence(u"Ctrl+A"_s), &MainWindow::toggleAll);
    m_editMenu->addSeparator();
    addAction(m_editMenu, u"mnuTaskOptionen"_s, ctx.tr(u"Einstellungen für den aktuellen Auftrag..."_s), {},
              &MainWindow::jobOptionsClicked);
    // States are refreshed whenever the menu opens, which also covers the context menu, since it
    // shows this same menu.
    connect(m_editMenu, &QMenu::aboutToShow, this, &MainWindow::updateCommandStates);

    QMenu* extras = menuBar()->addMenu(ctx.tr(u"E&xtras"_s));
    extras->setObjectName(u"mnuExtras"_s);
    addAction(extras, u"mnuAutoBackups"_s, ctx.tr(u"&Automatische Datensicherungen..."_s), QKeySequence(u"F6"_s),
              &MainWindow::showAutoBackups);
    addAction(extras, u"mnuAufraeumen"_s, ctx.tr(u"&Aufräumen..."_s), QKeySequence(u"F8"_s), &MainWindow::showCleanup);
    addAction(extras, u"mnuRestore"_s, ctx.tr(u"&Wiederherstellungs-Assistent..."_s), QKeySequence(u"Ctrl+F5"_s),
              &MainWindow::showRestoreWizard);
    addAction(extras, u"mnuCheck"_s, ctx.tr(u"&Datensicherung überprüfen..."_s), QKeySequence(u"F9"_s),
              &MainWindow::checkBackup);
    QMenu* administration = extras->addMenu(ctx.tr(u"&Verwaltungsfunktionen"_s));
    // Both administration entries only show the not-yet-available message.
    addAction(administration, u"mnuDiscFormatieren"_s, ctx.tr(u"&Disc formatieren..."_s), {},
              &MainWindow::notYetAvailable);
    addAction(administration, u"mnuTapeFormatieren"_s, ctx.tr(u"&Tape formatieren..."_s), {},
              &MainWindow::notYetAvailable);
    extras->addSeparator();
    addAction(extras, u"mnuOptionen"_s, ctx.tr(u"&Optionen..."_s), {}, &MainWindow::showOptions);
    addAction(extras, u"mnuEasyMode"_s, ctx.tr(u"Wechseln zum einfachen Modus..."_s), {}, &MainWindow::showEasyMode);

    QMenu* help = menuBar()->addMenu(ctx.tr(u"&Hilfe"_s));
    help->setObjectName(u"mnuHilfe"_s);
    addAction(help, u"mnuIndex"_s, ctx.tr(u"&Index"_s), QKeySequence(u"F1"_s), &MainWindow::showHelpIndex);
    addAction(help, u"mnuSupport"_s, ctx.tr(u"&Technischer Support im Internet"_s), {}, &MainWindow::showSupportPage);
    addAction(help, u"mnuWeb"_s, ctx.tr(u"&%1 im Internet"_s, {MakerPages::MakerName}), {}, &MainWindow::showHomePage);
    help->addSeparator();
    addAction(help, u"mnuInfo"_s, ctx.tr(u"&Info..."_s), {}, &MainWindow::showAbout);
}

void MainWindow::fillRecentFiles()
{
    const QStringList entries = recentFiles(m_ctx.registry);
    bool anyShown = false;
    for (int n = 0; n < m_recentActions.size(); ++n) {
        // value(n) is empty past the end of the list, which hides that slot. For example, with two
        // stored files, entries &1 and &2 show file names and the other slots are hidden.
        const QString path = entries.value(n);
        QAction* action = m_recentActions[n];
        action->setText(u'&' + QString::number(n + 1) + u' ' + QFileInfo(path).fileName());
        action->setData(path);
        action->setVisible(!path.isEmpty());
        anyShown = anyShown || !path.isEmpty();
    }
    // The separator is shown only when at least one entry is visible.
    m_recentSeparator->setVisible(anyShown);
}

void MainWindow::fillLanguageMenu()
{
    // Rebuilt each time it opens, so the check marks follow the current language. Each action
    // captures its file name by value.
    m_languageMenu->clear();
    for (const LanguageEntry& entry : m_ctx.translator.languageMenuEntries()) {
        QAction* action = m_languageMenu->addAction(entry.displayName);
        action->setCheckable(true);
        action->setChecked(entry.checked);
        const QString fileName = entry.fileName;
        connect(action, &QAction::triggered, this, [this, fileName] { changeLanguage(fileName); });
    }
}

void MainWindow::updateCommandStates()
{
    // During a run, runWithProgress controls the enabled states, and updating here would turn
    // commands it disabled back on.
    if (m_running)
        return;
    const bool selected = m_list->currentItem() != nullptr;
    for (QAction* action : {m_mnuEdit, m_mnuDelete, m_mnuSourceFolder, m_mnuBackupFolder})
        action->setEnabled(selected);
    m_cmdEdit->setEnabled(selected);
    m_cmdDelete->setEnabled(selected);
    // Toggling all needs a non-empty list, not a selection.
    m_mnuToggleAll->setEnabled(m_list->topLevelItemCount() > 0);
}

void MainWindow::showWindow()
{
    // A stored minimized state opens as a normal window.
    if (m_settings.windowState == MainWindowSettings::Maximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing sets the first column's width, from the viewport width measured once
    // the window is shown. Later showings keep the width the user left.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const int listWidth = Twips::fromPixels(m_list->viewport()->width());
    // The list width is converted to twips for the stored setting, and its result is converted
    // back to pixels.
    m_list->header()->resizeSection(0, Twips::toPixels(m_settings.firstColumnWidth(listWidth)));
}

void MainWindow::showEasyMode()
{
    // The choice is stored in the EasyMode setting. The easy window is created on first use and
    // then reused.
    m_ctx.settings.setNumber(Setting::EasyMode, 1);
    hide();
    if (!m_easyMode)
        m_easyMode = std::make_unique<EasyModeWindow>(m_ctx, *this);
    m_easyMode->show();
    m_easyMode->raise();
    m_easyMode->activateWindow();
}

void MainWindow::showFromEasyMode()
{
    m_ctx.settings.setNumber(Setting::EasyMode, 0);
    if (m_easyMode)
        m_easyMode->closeForMainWindow();
    // Rebuilt before the window is shown again, so it lists the job's items as they are now.
    refreshList();
    showWindow();
}

void MainWindow::showJob()
{
    // m_filling keeps the toggled handler from marking the freshly loaded job as changed.
    m_filling = true;
    m_chkArchivedFilesOnly->setChecked(m_ctx.job.onlyChangedFiles);
    m_filling = false;
    setWindowTitle(m_ctx.job.caption);
    refreshList();
    fillRecentFiles();
}

void MainWindow::refreshList(qint32 selectId)
{
    // A positive selectId takes priority; otherwise the current row's number is kept across the
    // rebuild. For example, refreshList(7) selects item 7 wherever sorting puts it.
    const qint32 keep = selectId > 0 ? selectId : selectedItemId();
    // m_filling keeps itemChanged from writing the check states set during the rebuild back into
    // the table.
    m_filling = true;
    m_list->clear();
    for (const JobItem& item : JobItems::readItems(*m_ctx.job.table)) {
        auto* row = new QTreeWidgetItem(m_list, {item.backupFrom, item.backupTo});
        row->setData(0, Qt::UserRole, item.idBackup);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, item.checked ? Qt::Checked : Qt::Unchecked);
        row->setToolTip(0, item.backupFrom);
        row->setToolTip(1, item.backupTo);
    }
    if (m_sort.sorted())
        m_list->sortItems(m_sort.column(), m_sort.order());
    QTreeWidgetItem* current = m_list->findItem(keep);
    // When the kept number is gone, for example after a delete, the first row becomes current, or
    // none if the list is empty.
    m_list->setCurrentItem(current ? current : m_list->topLevelItem(0));
    m_filling = false;
    updateCommandStates();
}

qint32 MainWindow::selectedItemId() const
{
    return MainListView::itemId(m_list->currentItem());
}

void MainWindow::setItemChecked(qint32 itemId, bool checked)
{
    Recordset& table = *m_ctx.job.table;
    // Searches from the first row with a criteria string such as IdBackup=12. If no row matches,
    // eof holds and nothing is written.
    table.moveFirst();
    table.find(JobColumn::IdBackup + u"="_s + QString::number(itemId));
    if (!table.eof())
        table.setField(JobColumn::Checked, checked);
}

void MainWindow::itemChanged(QTreeWidgetItem* item, int column)
{
    // Only user changes to column 0 reach the table. Rebuilds and toggleAll raise m_filling and
    // write the table themselves.
    if (m_filling || column != 0)
        return;
    // The clicked row becomes current so that Space and the menus act on it.
    m_list->setCurrentItem(item);
    setItemChecked(MainListView::itemId(item), item->checkState(0) == Qt::Checked);
    m_ctx.job.changed = true;
}

void MainWindow::toggleSelected()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The new state fires itemChanged, which writes it into the table. The selection then moves
    // down one row, so repeated Space presses tick a run of rows; on the last row it stays.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (QTreeWidgetItem* next = m_list->itemBelow(item))
        m_list->setCurrentItem(next);
}

void MainWindow::toggleAll()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* current = m_list->currentItem();
    // The new state is the opposite of the current row's: a ticked current row clears all rows, an
    // unticked one ticks all, and with no current row all are cleared.
    const bool checked = current && current->checkState(0) != Qt::Checked;
    m_filling = true;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        setItemChecked(MainListView::itemId(item), checked);
    }
    m_filling = false;
    m_list->setCurrentItem(current);
    m_ctx.job.changed = true;
}

void MainWindow::headerClicked(int column)
{
    // m_sort moves to its next state on each click. When that state is unsorted, the list is
    // rebuilt in table order, because sortItems cannot restore the order rows had before.
    m_sort.headerClicked(column);
    QHeaderView* header = m_list->header();
    header->setSortIndicatorShown(m_sort.sorted());
    if (!m_sort.sorted()) {
        refreshList();
        return;
    }
    header->setSortIndicator(m_sort.column(), m_sort.order());
    m_list->sortItems(m_sort.column(), m_sort.order());
}

void MainWindow::addItemClicked()
{
    m_itemEditing->addNew();
}

void MainWindow::editClicked()
{
    // 0 means no row is selected.
    if (const qint32 itemId = selectedItemId())
        m_itemEditing->edit(itemId);
}

void MainWindow::deleteClicked()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    MessageRequest question;
    question.text = m_ctx.tr(u"Möchten Sie den Eintrag %1 aus dem Backup entfernen?"_s, {item->text(0)});
    question.buttons = vb::YesNo | vb::Exclamation;
    question.title = m_ctx.tr(u"Eintrag entfernen"_s);
    if (showMessage(m_ctx, question) != vb::Yes)
        return;
    // The row index is taken before removal so the selection lands on the row that moves into its
    // place. For example, deleting row 2 of 5 selects the new row 2, while deleting the last row
    // falls back to row 0.
    const int row = m_list->indexOfTopLevelItem(item);
    JobItems::removeItem(*m_ctx.job.table, MainListView::itemId(item));
    refreshList();
    QTreeWidgetItem* atRow = m_list->topLevelItem(row);
    m_list->setCurrentItem(atRow ? atRow : m_list->topLevelItem(0));
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
    m_ctx.job.changed = true;
}

void MainWindow::pathsDropped(const QStringList& paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The first path with the editor shown; the others take its values. Cancelling the first stops.
        if (!m_itemEditing->addPath(paths[i], i > 0))
            return;
    }
}

void MainWindow::addFromCommandLine(const ItemToAdd& item)
{
    m_itemEditing->addFromCommandLine(item);
    refreshList();
    // Verification is switched on through the job's CHK property when the command-line item asks
    // for it.
    if (item.verify)
        setTaskProperty(*m_ctx.job.table, u"CHK"_s, u"1"_s);
}

void MainWindow::openSourceFolder()
{
    const std::optional<JobItem> item = findJobItem(*m_ctx.job.table, selectedItemId());
    if (!item)
        return;
    if (item->isSpecialSource()) // the data of a mail program or browser: found by a later version
        return showNotYetAvailable(m_ctx);
    openFolderView(m_ctx, sourceFolderOf(*item));
}

void MainWindow::openBackupFolder()
{
    const std::optional<JobItem> item = findJobItem(*m_ctx.job.table, selectedItemId());
    if (!item)
        return;
    // Backups on the FTP server and on tape are looked at in the restore wizard.
    if (isRemoteBackupPath(item->backupTo) || isTapeDestination(item->backupTo))
        return showNotYetAvailable(m_ctx);
    JobItem onMedium = *item; // "[LABEL]/path" shown where that medium is mounted now
    onMedium.backupTo = resolveVolumeLabel(item->backupTo, m_ctx.mounts()).destination;
    openFolderView(m_ctx, backupFolderOf(onMedium));
}

void MainWindow::jobOptionsClicked()
{
    if (JobOptionsDialog::showFor(m_ctx, this))
        m_ctx.job.changed = true;
}

void MainWindow::newJob()
{
    // showJob follows in each of these handlers, so the title, list and recent files show whatever
    // job loadBackupSet left in m_ctx.job.
    loadBackupSet(m_ctx, QString(), true, false, QString());
    showJob();
}

void MainWindow::openJob()
{
    loadBackupSet(m_ctx, QString(), false, false, QString());
    showJob();
}

void MainWindow::openJobFile(const QString& fileName)
{
    loadBackupSet(m_ctx, fileName, false, false, QString());
    showJob();
}

void MainWindow::saveJob()
{
    saveBackupSet(m_ctx, m_ctx.job.fileName);
    showJob();
}

void MainWindow::saveJobAs()
{
    saveBackupSet(m_ctx, QString());
    showJob();
}

void MainWindow::createDesktopShortcut()
{
    const QString jobFile = m_ctx.job.fileName;
    const auto tell = [this](const QString& text, int icon) { showMessage(m_ctx, {.text = text, .buttons = icon}); };
    const QString success = m_ctx.tr(u"Die Verknüpfung zu diesem Backup-Auftrag wurde auf dem Desktop erstellt."_s);
    // Both paths are canonical, so different spellings of the desktop folder still compare equal.
    // An empty desktop path skips this check.
    const QString desktop = QDir(DesktopLauncher::desktopFolder()).canonicalPath();
    if (!jobFile.isEmpty() && !desktop.isEmpty() && QFileInfo(jobFile).canonicalPath() == desktop)
        return tell(success, vb::Information); // the job itself is on the desktop
    if (jobFile.isEmpty())
        return tell(m_ctx.tr(u"Bitte speichern Sie den Auftrag erst ab!"_s), vb::Information);
    const QString program = QCoreApplication::applicationFilePath();
    // The shortcut starts this program with /start and the job's absolute path, and it carries the
    // job's title.
    if (createShortcut(m_ctx, QString(), program, titleOfJob(jobFile),
                       {u"/start"_s, QFileInfo(jobFile).absoluteFilePath()}, ShortcutLocation::Desktop))
        tell(success, vb::Information);
    else
        tell(m_ctx.tr(u"Die Verknüpfung konnte aus unbekannten Gründen nicht erstellt werden."_s), vb::Critical);
}

void MainWindow::changeLanguage(const QString& fileName)
{
    applyLanguage(m_ctx.registry, m_ctx.translator, fileName);
    // The windows are built again in the new language; a window kept open (the save question cancelled)
    // stops the switch, and the language applies at the next start.
    m_restarting = true;
    // m_restarting keeps closeEvent from emitting programEnded during this close. It is reset
    // whether or not the close went through.
    const bool closed = close();
    m_restarting = false;
    if (closed)
        emit restartRequested();
}

void MainWindow::startBackup()
{
    runWithProgress(RunMode::Backup, [this] { m_run.makeBackupNow(QString()); });
}

void MainWindow::calculateSpace()
{
    runWithProgress(RunMode::SpaceCalculation, [this] { m_run.calculateSpace(); });
}

void MainWindow::startBackupAndShutdown()
{
    bool poweringOff = false;
    // poweringOff is captured by reference and read only after runWithProgress has restored the
    // window; only then does the program close.
    runWithProgress(RunMode::Backup,
                    [this, &poweringOff] { poweringOff = backupThenShutdown(m_ctx, m_run, m_session); });
    if (poweringOff)
        closeProgram();
}

void MainWindow::runWithProgress(RunMode runMode, const std::function<void()>& work)
{
    // A run requested while another is running is ignored. m_running also freezes
    // updateCommandStates until the run ends.
    if (m_running)
        return;
    m_running = true;
    const QList<JobItem> items = JobItems::readItems(*m_ctx.job.table);
    // The number of ticked items is passed to the progress panel when a backup starts.
    const auto active = std::count_if(items.begin(), items.end(), [](const JobItem& item) { return item.checked; });

    // Every control but the cancel button is off during the run.
    QList<QAction*> disabledActions;
    // Only actions and controls that were enabled are recorded and switched off. Restoring
    // afterwards re-enables exactly those, so a command that was already off, such as Bearbeiten
    // with no selection, stays off.
    for (QAction* action : findChildren<QAction*>()) {
        if (action->isEnabled() && !action->isSeparator()) {
            action->setEnabled(false);
            disabledActions.append(action);
        }
    }
    QList<QWidget*> disabledControls;
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_list, m_cmdAddItem, m_cmdEdit, m_cmdDelete, m_cmdTaskOptionen,
                                         m_chkArchivedFilesOnly, m_cmdStartBackup, m_cmdStartOptions, m_cmdEasy}) {
        if (control->isEnabled()) {
            control->setEnabled(false);
            disabledControls.append(control);
        }
    }
    // During the run the Schliessen button reads Abbrechen, and quitClicked cancels the backup
    // while one is running.
    m_cmdQuit->setText(m_ctx.tr(u"&Abbrechen"_s));
    m_cmdQuit->setFocus();
    if (runMode == RunMode::Backup) {
        m_panel->startRun(int(active));
        m_listOrPanel->setCurrentWidget(m_panel);
    }
    if (runMode == RunMode::SpaceCalculation)
        statusBar()->show(); // the size counted so far
    m_statusTimer.start();

    // A QvError from the work is shown as a failed backup run, and the window is restored
    // afterwards in that case too.
    try {
        work();
    } catch (const QvError& error) {
        showWorkError(m_ctx, FailedWork::BackupRun, error.number(), error.description());
    }

    m_statusTimer.stop();
    if (runMode == RunMode::SpaceCalculation)
        statusBar()->hide(); // an empty bar would stay as a gap below the list
    m_listOrPanel->setCurrentWidget(m_list);
    m_cmdQuit->setText(m_ctx.tr(u"S&chliessen"_s));
    for (QAction* action : disabledActions)
        action->setEnabled(true);
    for (QWidget* control : disabledControls)
        control->setEnabled(true);
    m_running = false;
    // m_running is cleared first, so the updateCommandStates call inside refreshList takes effect
    // again.
    refreshList();
    // A close that was requested during the run is carried out now that the run has returned.
    if (m_endAfterRun) {
        m_endAfterRun = false;
        closeProgram();
    }
}

void MainWindow::statusTimerTick()
{
    // A space count shows the running byte total in the status bar; any other run advances the
    // progress panel.
    if (m_ctx.run.runMode == RunMode::SpaceCalculation)
        statusBar()->showMessage(formatSize(m_ctx.run.totalBytes));
    else
        m_panel->tick();
}

void MainWindow::quitClicked()
{
    // During a backup the button cancels the run instead of closing the window.
    if (m_ctx.run.backupRunning)
        m_run.cancelBackup();
    else
        close();
}

void MainWindow::notYetAvailable()
{
    showNotYetAvailable(m_ctx);
}

void MainWindow::showAutoBackups()
{
    showAutoBackupList(m_ctx, this);
}

QWidget* MainWindow::wizardOwner()
{
    // Wizards open over the main window, unless it is hidden while the easy window is visible;
    // then the easy window owns them.
    return isVisible() || !m_easyMode || !m_easyMode->isVisible() ? static_cast<QWidget*>(this) : m_easyMode.get();
}

void MainWindow::showBackupWizard()
{
    BackupWizard::showWizard(m_ctx, wizardOwner(), [this](const QString& jobFile) { runJobFromWizard(jobFile); });
    refreshList();
}

void MainWindow::runJobFromWizard(const QString& jobFile)
{
    // Run as the desktop launcher runs it ("/start"): with the small progress window and the tray icon of a run
    // without main window, while this program stays usable. Not while a run of this window is in progress.
    if (m_run.canStartRun())
        ProcessControl::startDetached(QCoreApplication::applicationFilePath(), {u"/start"_s, jobFile});
}

void MainWindow::showRestoreWizard()
{
    RestoreWizard::showWizard(m_ctx, this, [this](const QString& folder) { openFolderView(m_ctx, folder); });
}

void MainWindow::showCleanup()
{
    CleanupWindow::showWindow(m_ctx, this);
}

void MainWindow::showOptions()
{
    BackupOptionsDialog::showOptions(m_ctx, this);
}

void MainWindow::showHelpIndex()
{
    openHelpPage(m_ctx, u"index.html"_s);
}

void MainWindow::showSupportPage()
{
    openFolderView(m_ctx, MakerPages::Support);
}

void MainWindow::showHomePage()
{
    openFolderView(m_ctx, MakerPages::Home);
}

void MainWindow::showAbout()
{
    AboutDialog::showAbout(m_ctx, this);
}

bool MainWindow::closeProgram()
{
    return close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While a backup is running the window does not close here. A Yes cancels the run and sets
    // m_endAfterRun, and runWithProgress closes the program once the run has returned.
    if (m_ctx.run.backupRunning) {
        const int answer = m_ctx.ui.messageBox(
            m_ctx.tr(
                u"Das Backup ist noch nicht abgeschlossen. Möchten Sie das Backup wirklich abbrechen und beenden?"_s),
            vb::YesNo | vb::Exclamation, m_ctx.tr(u"%Productname%"_s));
        if (answer == vb::Yes) {
            m_run.cancelBackup();
            m_endAfterRun = true; // once the run has stopped
        }
        return event->ignore();
    }
    // When confirmClose refuses, for example because the save question was cancelled, the window
    // stays open.
    if (!confirmClose())
        return event->ignore();
    event->accept();
    if (m_easyMode)
        m_easyMode->hide();
    // programEnded is emitted only for a real end, not for the close that a language change makes.
    if (!m_restarting)
        emit programEnded();
}

bool MainWindow::confirmClose()
{
    // When offerToSaveChanges returns false, nothing is stored and the close is refused.
    if (!offerToSaveChanges(m_ctx))
        return false;
    const CurrentJob& job = m_ctx.job;
    Registry& registry = m_ctx.registry;
    if (!job.fileName.isEmpty())
        m_ctx.settings.setText(Setting::LastJobFile, job.fileName);
    if (m_shownOnce) { // a window that stayed hidden (easy mode) keeps what was stored
        m_settings.windowState = isMinimized()   ? MainWindowSettings::Minimized
                                 : isMaximized() ? MainWindowSettings::Maximized
                                                 : MainWindowSettings::Normal;
        // For a maximized or minimized window the normal size is stored, so the next start opens
        // at that size; without a valid normal geometry the current size is used. For example, a
        // window maximized from 800 pixels wide stores 800 pixels, converted to twips.
        const QSize normalSize = m_settings.windowState != MainWindowSettings::Normal && normalGeometry().isValid()
                                     ? normalGeometry().size()
                                     : size();
        m_settings.width = Twips::fromPixels(normalSize.width());
        m_settings.height = Twips::fromPixels(normalSize.height());
        // Column widths are stored in twips, like the window size.
        m_settings.columnHeader1 = Twips::fromPixels(m_list->header()->sectionSize(0));
        m_settings.columnHeader2 = Twips::fromPixels(m_list->header()->sectionSize(1));
    }
    m_settings.store(registry);
    hide();
    return true;
}

void MainWindow::setRunWindows(MessageWindow* messages, WidgetsUi* views)
{
    // Kept for checkBackup, which passes them to the check wizard.
    m_runMessages = messages;
    m_runViews = views;
}

void MainWindow::checkBackup()
{
    CheckWizardHost host;
    host.messages = m_runMessages;
    host.views = m_runViews;
    // When the wizard ticks or clears an item, this writes the table, marks the job changed and
    // rebuilds the list right away.
    host.setItemChecked = [this](qint32 itemId, bool checked) {
        setItemChecked(itemId, checked);
        m_ctx.job.changed = true;
        refreshList();
    };
    host.openJob = [this] { openJob(); };
    CheckWizard wizard(m_ctx, m_run, std::move(host), wizardOwner());
    wizard.exec();
    refreshList();
}
