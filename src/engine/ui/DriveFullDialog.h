#pragma once

#include "util/UiPort.h"

#include <QDialog>
#include <functional>

class AppContext;

// The dialog "Datenträger voll": a file or folder did not fit on its disk. "&Wiederholen" tries it again,
// "&Beenden" stops, "&Speicher freimachen" opens the full disk in the file manager and leaves the dialog open
// until space was made and the user tries again; closing the dialog goes on with the next file.
class DriveFullDialog : public QDialog {
    Q_OBJECT

public:
    // openFolder shows a folder to the user (the desktop's file manager); false when it could not.
    DriveFullDialog(AppContext& ctx, const DriveFullQuestion& question, std::function<bool(const QString&)> openFolder,
                    QWidget* parent = nullptr);

    DriveFullAnswer answer() const { return m_answer; }

    // Asks modally (the UI port's askDriveFull of the windowed instances).
    static DriveFullAnswer ask(AppContext& ctx, QWidget* owner, const DriveFullQuestion& question);

private:
    DriveFullAnswer m_answer = DriveFullAnswer::GoOn;
};
