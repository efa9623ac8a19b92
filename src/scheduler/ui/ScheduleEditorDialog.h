#pragma once

#include "scheduler/ScheduleRules.h"

#include <QDialog>
#include <QList>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Recordset;

// "Automatisches Backup": one automatic-backup definition, its job and its trigger. Saving reads the
// definitions file again, writes the definition into it and marks it changed for the background instance;
// closing after a save stamps the change and tells the background instance (starting one when none runs).
class ScheduleEditorDialog : public QDialog {
    Q_OBJECT

public:
    // id 0: a new definition for the current job of the program.
    ScheduleEditorDialog(AppContext& ctx, qint64 id, QWidget* parent = nullptr);

    // The program started for "/edit" and as the background instance (the running program by default).
    void setProgramFile(const QString& program) { m_program = program; }
    // "&Nach Sicherung eine Meldung auf dem Bildschirm anzeigen".
    bool notifyAfterRuns() const;
    void setNotifyAfterRuns(bool notify);
    bool saved() const { return m_saved; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Option {
        TriggerKind kind;
        QRadioButton* button = nullptr;
        QList<QComboBox*> combos;
    };

    void buildOptions(QWidget* box);
    void loadDefinition(qint64 id);
    void chooseOption(TriggerKind kind);
    void optionChosen();
    const Option& chosenOption() const;
    void updateDescription();
    void showJob(const QString& path);
    void chooseJob();
    void editJob();
    void askDriveName();
    void save();
    bool timesAreValid();
    bool requiredFieldsFilled();
    void writeDefinition(Recordset& row);

    AppContext& m_ctx;
    qint64 m_id = 0;
    QString m_program;
    QString m_jobPath;
    QString m_driveName;
    bool m_adjustPath = false;
    bool m_active = true;
    bool m_saved = false;

    QLineEdit* m_description = nullptr;
    QLineEdit* m_job = nullptr;
    QPushButton* m_chooseJob = nullptr;
    QList<Option> m_options;
    QComboBox* m_idleMinutes = nullptr;
    QComboBox* m_intervalMinutes = nullptr;
    QComboBox* m_times[3] = {};
    QComboBox* m_weekday = nullptr;
    QComboBox* m_dayOfMonth = nullptr;
    QComboBox* m_drive = nullptr;
    QPushButton* m_driveNameButton = nullptr;
    QCheckBox* m_catchUp = nullptr;
    QCheckBox* m_notify = nullptr;
};
