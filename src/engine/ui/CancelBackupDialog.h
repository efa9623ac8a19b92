#pragma once

#include "util/UiPort.h"

#include <QDialog>
#include <functional>

class AppContext;
class QPushButton;

// The dialog "Backup abbrechen" in its two forms: while a file is being written after the user cancelled
// ("Datei &löschen", "&Zu Ende schreiben", "&Fortfahren"), and the confirmation of the message window's
// "S&top..." ("&Ja", "&Nein").
class CancelBackupDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { CancelCopy, ConfirmStop };

    // destinationFile is named in the CancelCopy form only.
    CancelBackupDialog(AppContext& ctx, Mode mode, const QString& destinationFile, QWidget* parent = nullptr);

    // The answer of the CancelCopy form; closing the dialog otherwise continues the copy.
    CancelCopyChoice choice() const { return m_choice; }
    // The answer of the ConfirmStop form: vb::Yes or vb::No (also when closed otherwise).
    int answer() const { return m_answer; }

    // Asks what happens to the file being written (the UI port's askCancelCopy).
    static CancelCopyChoice askCancelCopy(AppContext& ctx, QWidget* owner, const QString& destinationFile);
    // Asks whether the running backup is to be cancelled; vb::Yes or vb::No.
    static int confirmStop(AppContext& ctx, QWidget* owner);

private:
    QPushButton* addChoice(const QString& objectName, const QString& caption, const std::function<void()>& onClick);

    QWidget* m_buttonRow = nullptr;
    CancelCopyChoice m_choice = CancelCopyChoice::Continue;
    int m_answer = vb::No;
};
