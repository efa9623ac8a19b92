#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QRadioButton;

// Adds one entry to an exclusion list: in job mode a pattern of the current job, in global mode a pattern of
// the setting "ExcludedFiles" or an entry of "DontSayFailuresAbout".
class ExclusionEntryDialog : public QDialog {
    Q_OBJECT

public:
    ExclusionEntryDialog(AppContext& ctx, QWidget* owner);

    // Job mode: only job patterns can be added. Set before the dialog is shown.
    void setTaskOptions(bool taskOptions);
    bool m_jobMode = false;
    // Whether "Hinzufügen" added an entry.
    bool added() const { return m_added; }

    // Shows the dialog modally; returns whether an entry was added.
    static bool showDialog(AppContext& ctx, QWidget* owner, bool taskOptions);

private:
    void addClicked();

    AppContext& m_ctx;
    QLineEdit* m_txtPattern;
    QRadioButton* m_optExcludeFile;
    QRadioButton* m_optDontSayFailures;
    bool m_added = false;
};
