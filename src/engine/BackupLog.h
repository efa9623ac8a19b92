#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

class AppContext;
class LogMailer;
class LogPrinter;
class StoredFilesList;
struct RunState;

// The log of one backup run: a text file (UTF-8, one line per line) in the log folder, named after the run's
// start. The header is written when the run starts, the footer with the counts and the collected message
// buffer (RunState::logBuffer) when it ends; then the log is printed and mailed as configured. A folder or
// file that cannot be made, a log folder that is no absolute path, a symbolic link or another user's file at the
// log's name leave the log closed with a warning of the run, and its writes are skipped; the run goes on. File
// names are written with their control characters escaped (visibleName), so no name starts a line of its own.
class BackupLog {
public:
    // Start of a run: reads "LoggingEachFile" and "LogfilePath", creates the folder (UserOnlyFile, through a
    // ConfinedFolder), opens the log for appending, writes the first three lines and empties the buffer.
    void open(AppContext& ctx, const QString& jobFile);
    // End of a run: "Beendet", the errors, the counts and the buffer (then emptied); closes the file.
    void writeFooter(AppContext& ctx);
    // Prints the log when the job or the settings ask for it.
    void printIfWanted(AppContext& ctx, LogPrinter& printer) const;
    // Mails the log when the job or the settings ask for it.
    void mailIfWanted(AppContext& ctx, LogMailer& mailer) const;

    // One copied file: its path relative to the item's source folder (the first backupFromLength characters
    // cut off) goes to the buffer when every file is logged; the list of stored files gets it too.
    void addFileToList(RunState& run, StoredFilesList& files, const QString& filePath,
                       qsizetype backupFromLength) const;

    // The log file of this run; empty before open and when it could not be opened.
    const QString& filePath() const { return m_filePath; }

    // The log folder, ending with "/": the setting "LogfilePath", else the application data folder's
    // "Quarvel Software/LOG/".
    static QString logFolder(AppContext& ctx);
    // A file name as the log shows it: a backslash doubled, control characters and line or paragraph separators
    // as "\n", "\r", "\t", "\xHH" or "\uHHHH" (bidirectional overrides too), so that a name can neither start a
    // line of its own nor pass for another name.
    static QString visibleName(const QString& name);
    // "<short date> hh-mm-ss.txt" of the run's start, with the characters no file system accepts made safe.
    static QString logFileName(const QDateTime& start);

    // Buffer lines of the run, added only with loggingActive. An item: an empty line, "Quelle: <source>" and "Ziel:
    // <destination>".
    static void addItemLines(AppContext& ctx, const QString& source, const QString& destination);
    // A message: ">>> <long time>: <text on one line>" (line breaks and tabs as blanks, other control characters
    // escaped as in visibleName).
    static void addMessageLine(RunState& run, const QTime& time, const QString& text);
    // The cancel line ">>> <long time>: Abbruch durch Benutzer".
    static void addCancelLine(AppContext& ctx);

    // Whether the log is printed / mailed: job property LOGPRINT / LOGMAIL "1" or the setting "LogFilePrint" /
    // "LogFileEmail" on, and the run had errors or "LogFilePrintAlways" / "LogFileEmailAlways" is on.
    static bool wantsPrint(AppContext& ctx);
    static bool wantsMail(AppContext& ctx);
    // The recipient: the job's own address (sOption2 of its properties row), else "LogFileEmailTo".
    static QString mailRecipient(AppContext& ctx);

private:
    void writeLine(const QString& line);

    QFile m_file;
    QString m_filePath;
    bool m_loggingEachFile = false;
};
