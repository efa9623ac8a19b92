#pragma once

#include "engine/RunState.h"
#include "windows/ListSortState.h"
#include "windows/MainWindowSettings.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>

class AppContext;
class BackupRun;
class ItemEditing;
class MainListView;
class MessageWindow;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidgetItem;
class RunProgressPanel;
class RunProgressView;
class SessionControl;
class WidgetsUi;
class EasyModeWindow;
struct ItemToAdd;

// The main window: the current job's items with their commands, the job and program menus, and the progress
// of a run started here. It also owns the easy-mode window, which the program may show in its place.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& ctx, BackupRun& run, SessionControl& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The run's progress shown over the list; registered with the widgets' UI port by the program.
    RunProgressView* progressView();
    ItemEditing& itemEditing() { return *m_itemEditing; }
    EasyModeWindow* easyModeWindow() const { return m_easyMode.get(); }

    // Shows the window in the stored window state (a stored minimised state opens normal).
    void showWindow();
    // Shows the easy-mode window in the main window's place ("easymode" = 1).
    void showEasyMode();
    // Back from the easy-mode window ("easymode" = 0).
    void showFromEasyMode();

    // Fills the list from the job's items and selects the item selectId, else the one selected before, else
    // the first.
    void refreshList(qint32 selectId = 0);
    // Shows the current job after it was opened, created or saved: list, caption, check box.
    void showJob();
    // "/add" without "/close": the item editor with the values of the command line.
    void addFromCommandLine(const ItemToAdd& item);

    // The options dialog ("&Optionen...").
    void showOptions();
    // The restore wizard ("&Wiederherstellungs-Assistent...").
    void showRestoreWizard();
    // The backup wizard (the easy-mode window's "Daten &sichern"); a job it saves may run at once.
    void showBackupWizard();
    // The clean-up window ("&Aufräumen...").
    void showCleanup();
    // The list of automatic backups ("&Automatische Datensicherungen...").
    void showAutoBackups();

    // The windows that follow runs, for the check wizard: its problem list and the run's progress.
    void setRunWindows(MessageWindow* messages, WidgetsUi* views);
    // The check wizard over the current job ("&Datensicherung überprüfen...").
    void checkBackup();

    // Closes the program as the window's close does; false when the user kept it open.
    bool closeProgram();
    // Ends the program once the run in progress is over (the easy-mode window was closed meanwhile).
    void endAfterRun() { m_endAfterRun = true; }

signals:
    // The windows are closed and the program is to end.
    void programEnded();
    // The windows are closed for a change of language; the program starts again.
    void restartRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    QAction* addAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut,
                       void (MainWindow::*slot)());
    void fillRecentFiles();
    void fillLanguageMenu();
    void updateCommandStates();

    // Item commands
    void addItemClicked();
    void editClicked();
    void deleteClicked();
    void toggleSelected();
    void toggleAll();
    void itemChanged(QTreeWidgetItem* item, int column);
    void pathsDropped(const QStringList& paths);
    void headerClicked(int column);
    void openSourceFolder();
    void openBackupFolder();
    void jobOptionsClicked();

    // Job file commands
    void newJob();
    void openJob();
    void openJobFile(const QString& fileName);
    void saveJob();
    void saveJobAs();
    void createDesktopShortcut();
    void changeLanguage(const QString& fileName);

    // Runs
    void startBackup();
    void startBackupAndShutdown();
    // A job the backup wizard saved, run at once.
    void runJobFromWizard(const QString& jobFile);
    void calculateSpace();
    // Runs work with the window in its run state: controls disabled but the cancel button, the progress
    // panel over the list (for a backup), the status timer going.
    void runWithProgress(RunMode runMode, const std::function<void()>& work);
    void statusTimerTick();
    void quitClicked();

    // The window a wizard opens over: the easy-mode window when it is shown in this one's place.
    QWidget* wizardOwner();
    // Windows whose functions come later, and the help pages.
    void notYetAvailable();
    void showHelpIndex();
    void showSupportPage();
    void showHomePage();
    void showAbout();

    // Closing: the save question and the stored settings; false when the user kept the window.
    bool confirmClose();
    qint32 selectedItemId() const;
    void setItemChecked(qint32 itemId, bool checked);

    AppContext& m_ctx;
    BackupRun& m_run;
    SessionControl& m_session;
    MainWindowSettings m_settings;
    ListSortState m_sort;
    QTimer m_statusTimer;

    MainListView* m_list = nullptr;
    RunProgressPanel* m_panel = nullptr;
    QStackedWidget* m_listOrPanel = nullptr;
    QPushButton* m_cmdAddItem = nullptr;
    QPushButton* m_cmdEdit = nullptr;
    QPushButton* m_cmdDelete = nullptr;
    QPushButton* m_cmdTaskOptionen = nullptr;
    QCheckBox* m_chkArchivedFilesOnly = nullptr;
    QPushButton* m_cmdStartBackup = nullptr;
    QToolButton* m_cmdStartOptions = nullptr;
    QPushButton* m_cmdEasy = nullptr;
    QPushButton* m_cmdQuit = nullptr;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QList<QAction*> m_recentActions;
    QAction* m_mnuEdit = nullptr;
    QAction* m_mnuDelete = nullptr;
    QAction* m_mnuSourceFolder = nullptr;
    QAction* m_mnuBackupFolder = nullptr;
    QAction* m_mnuToggleAll = nullptr;

    MessageWindow* m_runMessages = nullptr;
    WidgetsUi* m_runViews = nullptr;
    std::unique_ptr<ItemEditing> m_itemEditing;
    std::unique_ptr<EasyModeWindow> m_easyMode;
    bool m_filling = false;     // the list or the check box is being filled, not changed by the user
    bool m_shownOnce = false;   // shown at least once: the stored column widths are applied, size and state count
    bool m_restarting = false;  // closing for a change of language
    bool m_running = false;     // a run started here is in progress
    bool m_endAfterRun = false; // the user closed the program during a run
};
