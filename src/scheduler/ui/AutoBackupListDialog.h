#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Automatische Datensicherungen": the automatic-backup definitions with their job and trigger, switched on and
// off by their check boxes, added, edited, started now and deleted. Every change is saved at once, stamped and
// announced to the background instance (which is started when none runs).
class AutoBackupListDialog : public QDialog {
    Q_OBJECT

public:
    AutoBackupListDialog(AppContext& ctx, QWidget* parent = nullptr);

    // The program started for "/start", "/edit" and as the background instance (the running program by default).
    void setProgramFile(const QString& program) { m_program = program; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refillFromFile();
    qint64 selectedId() const;
    void updateButtons();
    void activeToggled(QTreeWidgetItem* item);
    void sortByColumn(int column);
    void addDefinition();
    void editDefinition();
    void openEditor(qint64 id);
    void startNow();
    void deleteDefinition();
    void showRowMenu(const QPoint& position);

    AppContext& m_ctx;
    QString m_program;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_delete = nullptr;
    QCheckBox* m_notify = nullptr;
    bool m_loading = false;
};

// Shows the list of automatic backups modally over parent.
void showAutoBackupList(AppContext& ctx, QWidget* parent);
