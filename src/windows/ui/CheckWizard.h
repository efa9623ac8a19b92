#pragma once

#include "util/RunProgressView.h"

#include <QDialog>
#include <functional>

class AppContext;
class BackupRun;
class MessageWindow;
class WidgetsUi;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// What the check wizard uses of the main window and of the windows that follow runs.
struct CheckWizardHost {
    MessageWindow* messages = nullptr; // lists the problems the check finds
    WidgetsUi* views = nullptr;        // brings the run's progress to the wizard
    // Ticks or unticks an item in the job and in the main window's list.
    std::function<void(qint32 itemId, bool checked)> setItemChecked;
    // The job-open dialog; the main window shows the job that was opened.
    std::function<void()> openJob;
};

// The check of the current job's backup: the items to check, full (contents) or names only, the password of
// encrypted copies, then the backup run in a check mode, whose problems go to the message window. The job's
// changed flag and its "only changed files" choice are as before once the check is over.
class CheckWizard final : public QDialog, public RunProgressView {
    Q_OBJECT
public:
    CheckWizard(AppContext& ctx, BackupRun& run, CheckWizardHost host, QWidget* parent = nullptr);
    ~CheckWizard() override;

    void setStatusText(const QString& text) override;
    void setProgress(ProgressBar bar, int percent) override;

protected:
    // While the check runs: asks, then cancels the run; the wizard stays until the run has returned.
    void reject() override;

private:
    enum class Page { Items, Kind, Password, Work, Done };

    QWidget* buildItemsPage();
    QWidget* buildKindPage();
    QWidget* buildPasswordPage();
    QWidget* buildWorkPage();
    QWidget* buildDonePage();
    void loadItems();
    void itemTicked(QTreeWidgetItem* item, int column);
    void openJob();
    void showPage(Page page);
    void updateButtons();
    void next();
    void back();
    void enterKindPage();
    bool passwordNeeded() const;
    void executeWork();
    void verifyTapes();
    void showProblemCount();
    void showResult();
    void showProblems();

    AppContext& m_ctx;
    BackupRun& m_run;
    CheckWizardHost m_host;
    Page m_page = Page::Items;
    bool m_running = false;
    bool m_filling = false;

    QStackedWidget* m_pages = nullptr;
    QTreeWidget* m_items = nullptr;
    QRadioButton* m_fullCheck = nullptr;
    QRadioButton* m_namesOnly = nullptr;
    QRadioButton* m_tapeCheck = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_problemCount = nullptr;
    QPushButton* m_workProblems = nullptr;
    QProgressBar* m_progress = nullptr;
    QTextEdit* m_result = nullptr;
    QPushButton* m_doneProblems = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};
