#pragma once

#include "platform/ConfinedFolder.h"
#include "restore/BackupSource.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class AppContext;
class PasswordCandidates;

// What to do when a restored file's place is taken.
enum class OverwriteRule {
    Ask,    // the first conflict asks (Yes: overwrite from then on, No: keep every existing file, Cancel: stop)
    Always, // replace what is there
    Never,  // keep what is there and report it
};

struct RestoreOptions {
    std::optional<QDateTime> date; // restore the versions current at that moment
    QString targetFolder;          // empty: every file goes back to its original place
    OverwriteRule overwrite = OverwriteRule::Ask;
};

// What a restore did, for the status text and the exit code.
struct RestoreReport {
    QStringList restored; // paths written
    QStringList kept;     // existing files left as they were
    QStringList failed;   // "copy: reason"
    bool cancelled = false;
    bool allRestored() const { return kept.isEmpty() && failed.isEmpty() && !cancelled; }
};

// One restore over the nodes the user picked, as the wizard and the command line run it. Each node is a file or
// a folder of the backup by its path relative to the location. In the specific-folder mode it goes to the target
// folder + chain (the folders above it that are restored with it; a folder's chain ends with its own name); in
// the original-location mode to the place its path in the backup names (below "ROOT$"). Nothing is written
// outside those folders: no symbolic link below them is followed. A node whose place lies at or below its folder in
// the backup is refused (with a target folder also one whose folder in the backup lies inside the target): the
// backup would be copied into itself. A folder the run makes is private (0700) until its content is restored, then
// it takes the owner, mode, ACLs and times of its folder in the backup (finishRestoredFolder); the folders made
// above the nodes (their chain, the missing levels of their original place) get theirs in finishFolders, since
// later nodes may still write into them. Questions go through the UI port: the
// overwrite question, the password of an encrypted copy (the candidates first). A file that fails is tried three
// times, then reported with its reason, and the rest goes on.
class RestoreRun {
public:
    RestoreRun(AppContext& ctx, BackupSource& source, PasswordCandidates& passwords, RestoreOptions options);

    void restoreFile(const QString& relative, const QString& chain = {});
    // The whole folder with everything below it; historized copies are restored only by date.
    void restoreFolder(const QString& relative, const QString& chain = {});

    // Why the node at relative cannot be restored to its place: the place and the node lie in one another (see the
    // class). Empty when nothing speaks against it.
    QString placeProblem(const QString& relative, bool folder) const;
    // Gives the folders made above the nodes their final rights and times, innermost first. Called once, after the
    // last node (also after a cancel).
    void finishFolders();

    // Stops the run before its next file (the wizard's cancel).
    void requestCancel() { m_report.cancelled = true; }
    bool cancelled() const { return m_report.cancelled; }
    const RestoreReport& report() const { return m_report; }

private:
    // The folder a node goes to, created when missing; nothing (the reason reported) when it has none.
    std::optional<ConfinedFolder> destinationOf(const QString& relative, bool folder, const QString& chain);
    // The folder relative into to; made: the run made to, which takes its final rights once its content is there.
    void restoreTree(const QString& relative, const ConfinedFolder& to, bool made);
    void restoreContent(const QString& relative, const std::vector<BackupSource::Entry>& entries,
                        const ConfinedFolder& from, const ConfinedFolder& to);
    // Keeps a folder made above a node until finishFolders; backupFolder is its folder in the backup, relative to
    // the location, levelsUp levels above the node's folder (none there: it stays private).
    void keepMadeFolder(const ConfinedFolder& made, const QString& backupFolder, qsizetype levelsUp);
    void restoreOne(const ConfinedFolder& from, const QString& name, const ConfinedFolder& to);
    // The disk of target is full: true when the user made room and retries; else the copy is reported as failed
    // with reason (and at "stop" the run ends).
    bool retryWhenFull(const QString& copyPath, const QString& target, const QString& reason);
    // The overwrite question; false when the file is to be kept (or the run was cancelled).
    bool grantOverwrite();
    void fail(const QString& path, const QString& reason) { m_report.failed << path + u": " + reason; }

    AppContext& m_ctx;
    BackupSource& m_source;
    PasswordCandidates& m_passwords;
    RestoreOptions m_options;
    QString m_storedPassword;
    QString m_password;
    bool m_overwrite = false;
    RestoreReport m_report;
    struct MadeFolder {
        ConfinedFolder folder;
        QString backupFolder;
    };
    std::vector<MadeFolder> m_madeFolders; // in the order they were made
};
