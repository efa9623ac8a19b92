#pragma once

#include "cleanup/DeletedFiles.h"

#include <QDialog>

class AppContext;
class CleanupLocationRow;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// The wizard "Gelöschte Dateien entfernen": looks through a backup folder for copies and folders whose original
// on this computer is gone, lists them, and deletes those the user ticks. Nothing is deleted before the user
// confirms; the backup's destination lock is held while it is searched and while it is cleaned, so no backup
// run writes there meanwhile, and a running one makes the wizard refuse.
class DeletedFilesWizard final : public QDialog {
    Q_OBJECT

public:
    enum class Page { Location = 2, Searching = 3, Confirm = 4, Deleting = 5, Done = 6, NothingFound = 7 };

    DeletedFilesWizard(AppContext& ctx, QWidget* parent);

    Page page() const { return m_page; }
    // Whether a search ran to its end (the clean-up window records the date).
    bool completed() const { return m_completed; }

protected:
    void reject() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLocationPage();
    QWidget* buildSearchPage();
    QWidget* buildConfirmPage();
    QWidget* buildDeletingPage();
    QWidget* buildDonePage();
    QWidget* buildNothingFoundPage();

    void showPage(Page page);
    void setNextCaption(const QString& caption);
    void next();
    void search();
    void fillList();
    void deleteTicked();
    void openOriginal(const QPoint& at);
    // Asked before each entry of a long loop: advances bar, keeps the window alive, answers false on cancel.
    bool stepOn(QProgressBar* bar);

    AppContext& m_ctx;
    Page m_page = Page::Location;
    std::vector<DeletedFiles::Entry> m_found;
    bool m_running = false;
    bool m_cancel = false;
    bool m_completed = false;
    bool m_placed = false;

    QLabel* m_title = nullptr;
    QStackedWidget* m_stack = nullptr;
    CleanupLocationRow* m_location = nullptr;
    QLabel* m_searchStatus = nullptr;
    QProgressBar* m_searchBar = nullptr;
    QLabel* m_foundCount = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_deleteStatus = nullptr;
    QProgressBar* m_deleteBar = nullptr;
    QLabel* m_deletedCount = nullptr;
    QPlainTextEdit* m_failures = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
