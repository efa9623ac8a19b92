#pragma once

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class AppContext;
class BackupSource;
class BackupTree;
class BackupTreeWidget;
class PasswordCandidates;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class RestoreRun;

// The restore wizard ("Wiederherstellungs-Assistent"): the kind of source, the backup location, the files and
// folders ticked in the backup's tree, an optional date, the target (original place or a folder), then the
// restore with its progress and, at the end, the problems in a status text. All writing is the restore run's.
class RestoreWizard final : public QDialog {
    Q_OBJECT

public:
    enum class Page {
        Source = 1,
        Location = 2,
        Files = 3,
        Target = 4,
        Working = 5,
        Done = 6,
        MailData = 7,
        Options = 20,
        Cancelled = 105
    };
    // Shows a folder in the file manager (the end page's "Ordner öffnen").
    using FolderOpener = std::function<void(const QString&)>;

    RestoreWizard(AppContext& ctx, FolderOpener openFolder, QWidget* parent = nullptr);
    ~RestoreWizard() override;

    // Opens the wizard modally over owner.
    static void showWizard(AppContext& ctx, QWidget* owner, FolderOpener openFolder);

    Page page() const { return m_page; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSourcePage();
    QWidget* buildLocationPage();
    QWidget* buildFilesPage();
    QWidget* buildOptionsPage();
    QWidget* buildTargetPage();
    QWidget* buildWorkingPage();
    QWidget* buildDonePage();
    QWidget* buildMailDataPage();
    QWidget* buildCancelledPage();
    QWidget* addPage(Page page, const QString& title, QWidget* content);

    void showPage(Page page);
    void arrangeControls();
    void next();
    void back();
    bool loadTree(const QString& location);
    bool prepareTarget();
    void executeWork();
    void search();
    void showHelp();
    void tickBusy(bool working);

    AppContext& m_ctx;
    FolderOpener m_openFolder;
    Page m_page = Page::Source;
    QHash<int, QWidget*> m_pages;
    QHash<int, QString> m_titles;
    QString m_loadedLocation;
    bool m_working = false;
    bool m_cancel = false;
    std::unique_ptr<BackupSource> m_source;
    std::unique_ptr<BackupTree> m_tree;
    std::unique_ptr<PasswordCandidates> m_passwords;
    RestoreRun* m_run = nullptr;

    QLabel* m_title = nullptr;
    QStackedWidget* m_stack = nullptr;
    QRadioButton* m_optLocal = nullptr;
    QRadioButton* m_optRemote = nullptr;
    QRadioButton* m_optMail = nullptr;
    QRadioButton* m_optTape = nullptr;
    QLineEdit* m_location = nullptr;
    BackupTreeWidget* m_treeView = nullptr;
    QPushButton* m_search = nullptr;
    QCheckBox* m_all = nullptr;
    QProgressBar* m_tickBar = nullptr;
    QLabel* m_tickWait = nullptr;
    QCheckBox* m_byDate = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QList<QWidget*> m_dateControls;
    QRadioButton* m_optOriginal = nullptr;
    QRadioButton* m_optFolder = nullptr;
    QLineEdit* m_targetFolder = nullptr;
    QPushButton* m_chooseTarget = nullptr;
    QLabel* m_targetLabel = nullptr;
    QLabel* m_current = nullptr;
    QProgressBar* m_workBar = nullptr;
    QCheckBox* m_openFolderBox = nullptr;
    QPlainTextEdit* m_status = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
