#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;

// The program's behaviour switches: the message after a run, ejecting discs and tapes at the end of a run,
// the tape's hardware compression; and the reset of the settings.
class BehaviourDialog : public QDialog {
    Q_OBJECT

public:
    BehaviourDialog(AppContext& ctx, QWidget* owner);

    // Shows the dialog modally.
    static void showDialog(AppContext& ctx, QWidget* owner);

private:
    void loadSettings();
    void okClicked();
    void resetClicked();

    AppContext& m_ctx;
    QCheckBox* m_chkShowMessage;
    QCheckBox* m_chkEjectCD;
    QCheckBox* m_chkEjectTape;
    QCheckBox* m_chkTapeCompression;
};
