#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Message box codes: buttons + icon + default button, and the answers, with their classic values so that
// codes stored or passed around keep their meaning.
namespace vb {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;
inline constexpr int SystemModal = 4096;
inline constexpr int EndOfRunMessage = 16384;

inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;

// The answer of the button a box focuses first (what Enter would choose).
int defaultAnswer(int buttons);
// The answers a box with these buttons can give, in button order.
QList<int> possibleAnswers(int buttons);
} // namespace vb

// A file dialog request. An empty result means the user cancelled.
struct FileDialogRequest {
    QString title;
    QString filter; // "Backup Auftrag (*.qvb)|*.qvb"
    QString defaultExtension;
    QString initialFolder;
    QString fileName;
    int flags = 0;
};

// One row for the message window while a run is in progress.
struct RunMessage {
    QDateTime time;
    QString text;
    QString iconWord; // "stop", "information" or "attention"
    bool warning = false;
    int buttons = 0;
    int kind = 0;
    // The object passed with the message: a failed file as its object text (BackupFile), or the job file
    // of the run. Empty when the message has none.
    QString backupFileObject;
    QString taskFileName;
};

enum class ProgressBar { Item, Total, File, Silent };

// The answer of the password question for one encrypted copy.
struct FilePasswordAnswer {
    QString password;
    bool cancel = false; // stop the whole run
    bool ignore = false; // skip this file
};

// The answer of the cancel dialog while a file is being written.
enum class CancelCopyChoice {
    Continue,   // withdraw the cancel
    FinishFile, // finish this file, then cancel
    DeleteFile, // stop now and delete the unfinished file
};

// What happens after a disk ran full while a file (or folder) was written.
enum class DriveFullAnswer {
    GoOn = 0,  // the next file
    Retry = 1, // the same file (or folder) again
    Stop = 2,  // the run ends
};

// The question of a full disk: the file and the disk, with the texts the program shows (translated).
struct DriveFullQuestion {
    QString file;        // the file or folder that did not fit
    QString mountPoint;  // the full disk
    QString fileCaption; // "Datei:"
    QString fullText;    // "Der Datenträger ... ist voll."
    QString title;       // "Datenträger voll"
    // The whole message: the caption, the file and what is full.
    QString text() const
    {
        return fileCaption + QStringLiteral("\r\n\r\n") + file + QStringLiteral("\r\n\r\n") + fullText;
    }
};

// Everything a person sees or answers. The widgets implement it for the interactive and background
// instances, the console for runs without a display, and tests script it.
class UiPort {
public:
    virtual ~UiPort() = default;

    // Modal questions and notes.
    virtual int messageBox(const QString& text, int buttons, const QString& title) = 0;
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    virtual QString openFileDialog(const FileDialogRequest& request) = 0;
    virtual QString saveFileDialog(const FileDialogRequest& request) = 0;
    // The job chooser over the job folder; an empty result means none was chosen.
    virtual QString chooseJob(const QString& jobFolder, bool allowEdit) = 0;

    // The run's own dialogs.
    // The program's encryption password is missing: the options dialog asks for it on its encryption tab.
    // 1 when a password was given (it is stored in the settings), 2 when the user cancelled.
    virtual int askEncryptionPassword() = 0;
    // The password for one encrypted copy, with a question text; candidates are tried by the caller.
    virtual FilePasswordAnswer askFilePassword(const QString& file, const QString& question) = 0;
    // The user cancelled while this destination file is being written.
    virtual CancelCopyChoice askCancelCopy(const QString& destinationFile) = 0;
    // A disk ran full. By default a box with "Retry" and "Cancel" (Cancel stops; closed otherwise: the next file).
    virtual DriveFullAnswer askDriveFull(const DriveFullQuestion& question);

    // Waits while the window of the run's messages is open; true when it was (the person had to close it).
    virtual bool waitWhileRunMessagesShown() { return false; }

    // A run begins and ends: the windows that follow runs (message window, progress windows) get ready and
    // finish. Nothing by default.
    virtual void runStarted() {}
    virtual void runFinished() {}

    // Progress and status of a run.
    virtual void setStatusText(const QString& text) = 0;
    virtual void setFileText(const QString& text) = 0;
    // The item being backed up: its source and its destination, with their variables expanded. Nothing by
    // default.
    virtual void setItemPaths(const QString& /*source*/, const QString& /*destination*/) {}
    virtual void setProgress(ProgressBar bar, int percent) = 0;
    // The time a run has left and its speed ("Noch etwa 3 Minuten – 42,5 MB/s"); empty while unknown. Nothing by
    // default.
    virtual void setTimeLeftText(const QString& /*text*/) {}
    virtual void setTrayTip(const QString& text) = 0;
    virtual void addRunMessage(const RunMessage& message) = 0;
};
