#pragma once

#include <QDialog>
#include <QHash>

class AppContext;
class QCheckBox;
class QLineEdit;

// The settings of the current job: scripts before and after the run, the archive-bit choice, the job's
// exclusions and the steps after the run. A check box may show "2" (partially checked): the job follows the
// program-wide setting; it stays "2" unless the user clicks the box.
class JobOptionsDialog : public QDialog {
    Q_OBJECT

public:
    JobOptionsDialog(AppContext& ctx, QWidget* owner);

    // The box of a job property ("NAP", "LOGMAIL", ...).
    QCheckBox* propertyBox(const QString& name) const { return m_boxes.value(name); }
    // Whether the user changed a box or a script box since the dialog loaded.
    bool changed() const { return m_changed; }

    // Shows the dialog modally over owner; true when it changed the current job.
    static bool showFor(AppContext& ctx, QWidget* owner);

private:
    void loadJob();
    // A "Script ausführen:" row with its text box (returned in box) and "..." button.
    QWidget* scriptRow(QWidget* frame, const QString& name, QLineEdit*& box);
    void chooseScript(QLineEdit* box);
    void excludedClicked();
    void emailClicked();
    void printerClicked();
    void okClicked();

    AppContext& m_ctx;
    QHash<QString, QCheckBox*> m_boxes;
    QLineEdit* m_txtScriptBefore = nullptr;
    QLineEdit* m_txtScriptAfter = nullptr;
    bool m_changed = false;
    bool m_jobChanged = false; // the dialog changed the job (also through the buttons that write at once)
};
