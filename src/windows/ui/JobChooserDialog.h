#pragma once

#include <QDialog>

class AppContext;
class QListWidget;
class QPushButton;

// "Auftrag öffnen": the jobs of the default job folder by name, to choose one, choose another file, open one in
// the main window of a new instance, or delete one (after a question, with its automatic backups).
class JobChooserDialog final : public QDialog {
    Q_OBJECT

public:
    JobChooserDialog(AppContext& ctx, const QString& jobFolder, bool allowEdit, QWidget* parent = nullptr);

    // The program started for "&Bearbeiten" (the running program by default).
    void setProgramFile(const QString& program) { m_program = program; }
    // The chosen job's full path, or empty.
    const QString& resultPath() const { return m_result; }

    // Shows the chooser modally over owner; the chosen job file, or empty.
    static QString choose(AppContext& ctx, QWidget* owner, const QString& jobFolder, bool allowEdit);

private:
    void loadTasks();
    QString selectedPath() const;
    void chooseSelected();
    void chooseOther();
    void editSelected();
    void deleteSelected();

    AppContext& m_ctx;
    QString m_jobFolder;
    QString m_program;
    QString m_result;
    bool m_allowEdit;
    QListWidget* m_list = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};
