#pragma once

#include <QDialog>

class AppContext;
class CleanupLocationRow;
class ManualDeletion;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The wizard "Dateien löschen": shows a backup folder as a tree with ticks, its folders read only when they are
// opened, and deletes what is ticked after one confirmation: a ticked folder never opened with everything in it,
// an opened one only when nothing but ticked entries was in it. The
// backup's destination lock is held while a folder is read and while the deletion runs, so no backup run
// writes there meanwhile, and a running one makes the wizard refuse.
class ManualDeletionWizard final : public QDialog {
    Q_OBJECT

public:
    enum class Page { Location = 10, Files = 20, Deleting = 30, Done = 40 };

    ManualDeletionWizard(AppContext& ctx, QWidget* parent);

    Page page() const { return m_page; }
    // Whether the deletion ran (also when it was cancelled); the clean-up window records the date.
    bool completed() const { return m_completed; }

protected:
    void reject() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLocationPage();
    QWidget* buildFilesPage();
    QWidget* buildDonePage();

    void showPage(Page page);
    void setNextCaption(const QString& caption);
    void next();
    bool loadTop();
    // Adds the content of the folder at relative below parent (the top level for none); false after a message.
    bool loadFolder(const QString& relative, QTreeWidgetItem* parent);
    void expand(QTreeWidgetItem* item);
    void ticked(QTreeWidgetItem* item);
    void tickLoaded(QTreeWidgetItem* item, Qt::CheckState state);
    void deleteTicked();
    void deleteTickedEntry(const QTreeWidgetItem* item, ManualDeletion& deletion);
    void openFolder(const QPoint& at);

    AppContext& m_ctx;
    Page m_page = Page::Location;
    QString m_loadedLocation;
    bool m_running = false;
    bool m_cancel = false;
    bool m_completed = false;
    bool m_placed = false;
    bool m_spreading = false;

    QLabel* m_title = nullptr;
    QStackedWidget* m_stack = nullptr;
    CleanupLocationRow* m_location = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_tickWait = nullptr;
    QProgressBar* m_tickBar = nullptr;
    QLabel* m_deleteStatus = nullptr;
    QProgressBar* m_deleteBar = nullptr;
    QLabel* m_deletedCount = nullptr;
    QPlainTextEdit* m_failures = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
