#pragma once

#include "windows/BackupWizardRules.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class AppContext;
class ItemEditing;
class MainListView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// "Datensicherung einrichten": sets up the current job step by step (what, where, generation backup, zip and
// encryption, a name), saves it in the default job folder and then, as chosen, puts a launcher on the desktop,
// opens the schedule editor for it or runs it at once. Items are added and removed in the job at once; the
// destination and the options reach the items, and the job its file, on the name page.
class BackupWizard final : public QDialog {
    Q_OBJECT

public:
    enum class Page { Items = 10, Destination = 20, Folder = 30, Options = 35, Name = 40, Done = 50 };
    // Runs the saved job at once ("&Backup gleich jetzt durchführen").
    using StartRun = std::function<void(const QString& jobFile)>;

    BackupWizard(AppContext& ctx, StartRun startRun, QWidget* parent = nullptr);
    ~BackupWizard() override;

    // Opens the wizard modally over owner.
    static void showWizard(AppContext& ctx, QWidget* owner, StartRun startRun);

    Page page() const { return m_page; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildItemsPage();
    QWidget* buildDestinationPage();
    QWidget* buildFolderPage();
    QWidget* buildOptionsPage();
    QWidget* buildNamePage();
    QWidget* buildDonePage();
    void addPage(Page page, const QString& title, QWidget* content);
    QPushButton* expertButton(QWidget* page, const QString& name);
    QRadioButton* destinationOption(WizardDestination kind) const;
    WizardDestination chosenDestination() const;

    void showPage(Page page);
    void arrangeControls();
    void next();
    void back();
    bool leaveFolderPage();
    bool leaveOptionsPage();
    bool saveJob();
    void finish();
    void setupAutoBackup();
    void createDesktopLauncher();

    void refreshList(int selectRow = -1);
    void addFolder();
    void addFile();
    void addPath(const QString& path);
    void removeSelected();
    void newJob();
    void openJob();
    void showOpenedJob();
    void updateCaption();
    void showHelp();

    AppContext& m_ctx;
    StartRun m_startRun;
    std::unique_ptr<ItemEditing> m_itemEditing;
    Page m_page = Page::Items;
    QString m_destination;
    QString m_oldJobPath;
    QString m_newJobPath;
    QString m_lastFolder;
    bool m_nameChanged = false;

    QLabel* m_title = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<int, QWidget*> m_pages;
    QHash<int, QString> m_titles;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;

    MainListView* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_new = nullptr;
    QList<QRadioButton*> m_options; // by WizardDestination - 1
    QLineEdit* m_folder = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QCheckBox* m_generations = nullptr;
    QCheckBox* m_encrypt = nullptr;
    QCheckBox* m_zip = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_startNow = nullptr;
    QCheckBox* m_desktopIcon = nullptr;
    QCheckBox* m_autoBackup = nullptr;
    QPushButton* m_doneExpert = nullptr;
};
