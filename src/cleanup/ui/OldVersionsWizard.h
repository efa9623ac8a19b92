#pragma once

#include "cleanup/PrunePlan.h"

#include <QDialog>

class AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

// The wizard that removes historized versions from a backup folder ("Historisierte Dateien entfernen"): the
// folder and whether its sub-folders count, which versions go (the whole history, the versions older than an
// age, or all but the newest few of each file), the list of what will be deleted with a safety box, then the
// removal with its progress and the number of deleted files. The current copy of a file is never touched.
class OldVersionsWizard final : public QDialog {
    Q_OBJECT

public:
    enum class Page { Folder = 1, Choice = 2, Confirm = 3, Done = 4 };

    OldVersionsWizard(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the wizard modally over parent; answers whether it completed its work.
    static bool run(AppContext& ctx, QWidget* parent);

    Page page() const { return m_page; }
    bool completed() const { return m_completed; }
    qint64 deletedCount() const { return m_deleted; }

signals:
    // A copy (relative to the chosen folder) was deleted.
    void copyDeleted(const QString& relativePath);

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFolderPage();
    QWidget* buildChoicePage();
    QWidget* buildConfirmPage();
    QWidget* buildDonePage();
    void showPage(Page page);
    void arrangeControls();
    void next();
    void back();
    bool checkFolder();
    bool makePlan();
    void executeWork();
    RetentionRule chosenRule() const;
    QString ruleSummary() const;
    void reportProblem(const PruneProblem& problem);

    AppContext& m_ctx;
    Page m_page = Page::Folder;
    bool m_working = false;
    bool m_cancel = false;
    bool m_completed = false;
    qint64 m_deleted = 0;
    PrunePlan m_plan;

    QLabel* m_title = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QRadioButton* m_optAll = nullptr;
    QRadioButton* m_optAge = nullptr;
    QRadioButton* m_optKeep = nullptr;
    QComboBox* m_age = nullptr;
    QSpinBox* m_keep = nullptr;
    QLabel* m_folderSummary = nullptr;
    QLabel* m_ruleSummary = nullptr;
    QLabel* m_subfolderSummary = nullptr;
    QLabel* m_listTitle = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_confirm = nullptr;
    QLabel* m_workingLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
