/*
 * Runs one restore. Each picked node gets a destination, either the target folder plus its chain
 * or its original place, and is refused when that place and the node lie in one another. Its
 * copies are restored by restoreCopy, with questions for a full disk, an existing file and a wrong
 * password. Folders are restored in two passes, subfolders first and then files. Errors go into
 * the report and the run goes on, while folders made above the nodes wait in m_madeFolders until
 * finishFolders gives them their rights.
 */
#include "restore/RestoreRun.h"

#include "engine/AppContext.h"
#include "engine/DriveFull.h"
#include "engine/DrivePath.h"
#include "engine/HistorizedVersions.h"
#include "engine/ZipComponent.h"
#include "platform/PathContainment.h"
#include "restore/BackupSource.h"
#include "restore/CopyRestore.h"
#include "restore/PasswordCandidates.h"
#include "store/EncryptionPassword.h"
#include "util/EventYield.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

namespace {
// The number of tries for a copy error that is not a full disk, an existing file or a wrong
// password.
constexpr int Attempts = 3;

QString joined(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// For "x/y/z" lastIndexOf gives 3 and the result is "z"; with no slash, -1 + 1 = 0 returns the
// whole string.
QString nameOf(const QString& relative)
{
    return relative.mid(relative.lastIndexOf(u'/') + 1);
}

QString folderOf(const QString& relative)
{
    const qsizetype slash = relative.lastIndexOf(u'/');
    return slash < 0 ? QString() : relative.left(slash);
}
} // namespace

// m_overwrite is true from the start only for Always; with Ask it turns true after a Yes in
// restoreOne.
RestoreRun::RestoreRun(AppContext& ctx, BackupSource& source, PasswordCandidates& passwords, RestoreOptions options)
    : m_ctx(ctx), m_source(source), m_passwords(passwords), m_options(std::move(options)),
      m_storedPassword(EncryptionPassword::read(ctx.registry)), m_password(m_storedPassword),
      m_overwrite(m_options.overwrite == OverwriteRule::Always)
{
}

QString RestoreRun::placeProblem(const QString& relative, bool folder) const
{
    const QString node = m_source.pathOf(relative);
    bool nested = false;
    QString place = m_options.targetFolder;
    // With a target folder the test is PathContainment::overlap between target and node; without
    // one, the node's original place must not lie at or below the node.
    if (!place.isEmpty()) {
        nested = PathContainment::overlap(place, node);
    } else {
        const DrivePath::OriginalFolder original = DrivePath::originalFolder(folder ? node + u'/' : node);
        // A Windows-drive place is not tested here; destinationOf refuses it with its own message.
        place = original.path;
        // A backup kept inside the folder it backs up is no nesting: its own copies are not in it.
        nested = !original.windowsDrive && !place.isEmpty() && PathContainment::isAtOrBelow(place, node);
    }
    if (!nested)
        return {};
    return m_ctx.tr(u"Das Ziel %1 und %2 in der Sicherung liegen ineinander: die Sicherung würde in sich selbst "
                    u"wiederhergestellt. Bitte ein Ziel außerhalb der Sicherung wählen."_s,
                    {place, node});
}

// Cuts levelsUp parts off backupFolder, so "a/b/c" with levelsUp 1 keeps "a/b"; with more levels
// than parts no backup folder matches and nothing is kept.
void RestoreRun::keepMadeFolder(const ConfinedFolder& made, const QString& backupFolder, qsizetype levelsUp)
{
    QStringList parts = backupFolder.split(u'/', Qt::SkipEmptyParts);
    if (levelsUp > parts.size())
        return;
    parts.resize(parts.size() - levelsUp);
    m_madeFolders.push_back({made.duplicate(), parts.join(u'/')});
}

void RestoreRun::finishFolders()
{
    // Walks the list backwards; each node's folders were added outer before inner, so inner
    // folders are finished first.
    for (auto made = m_madeFolders.rbegin(); made != m_madeFolders.rend(); ++made) {
        try {
            finishRestoredFolder(m_source.open(made->backupFolder), made->folder);
        } catch (const QvError&) {
            // it stays private (0700)
        }
    }
    m_madeFolders.clear();
}

std::optional<ConfinedFolder> RestoreRun::destinationOf(const QString& relative, bool folder, const QString& chain)
{
    const QString copyPath = m_source.pathOf(relative);
    if (const QString problem = placeProblem(relative, folder); !problem.isEmpty()) {
        fail(copyPath, problem);
        return std::nullopt;
    }
    // For a file the backup folder is the one holding it, which matches the last chain part or the
    // innermost made level.
    const QString backupFolder = folder ? relative : folderOf(relative);
    try {
        if (!m_options.targetFolder.isEmpty()) {
            ConfinedFolder to = ConfinedFolder::open(m_options.targetFolder, true);
            // A chain part made now is kept with its distance from the last part: with chain
            // "a/b/c", making "b" gives levelsUp 1, so backupFolder "x/a/b/c" yields "x/a/b".
            const QStringList parts = chain.split(u'/', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                bool made = false;
                to = to.folder(parts[i], true, &made);
                if (made)
                    keepMadeFolder(to, backupFolder, parts.size() - 1 - i);
            }
            return to;
        }
        const DrivePath::OriginalFolder original = DrivePath::originalFolder(folder ? copyPath + u'/' : copyPath);
        if (original.path.isEmpty()) {
            m_report.failed << m_ctx.tr(
                u"Original-Speicherort von %1 kann nicht festgestellt werden. Datei übersprungen."_s, {copyPath});
            return std::nullopt;
        }
        if (original.windowsDrive) {
            fail(copyPath, m_ctx.tr(u"Diese Sicherung stammt von einem Windows-Rechner; ihr ursprünglicher "
                                    u"Speicherort %1 existiert hier nicht. Bitte ein Zielverzeichnis angeben."_s,
                                    {original.path}));
            return std::nullopt;
        }
        std::vector<ConfinedFolder> made;
        // Made levels are matched by position: the last entry of made is taken as backupFolder
        // itself, and each earlier one as a level higher.
        ConfinedFolder to = ConfinedFolder::openMaking(original.path, made);
        for (size_t i = 0; i < made.size(); ++i)
            keepMadeFolder(made[i], backupFolder, qsizetype(made.size() - 1 - i));
        return to;
    } catch (const QvError& error) {
        fail(copyPath, error.description());
        return std::nullopt;
    }
}

void RestoreRun::restoreFile(const QString& relative, const QString& chain)
{
    if (m_report.cancelled)
        return;
    std::optional<ConfinedFolder> to = destinationOf(relative, false, chain);
    if (!to)
        return;
    try {
        const ConfinedFolder from = m_source.open(folderOf(relative));
        restoreOne(from, nameOf(relative), *to);
    } catch (const QvError& error) {
        fail(m_source.pathOf(relative), error.description());
    }
}

void RestoreRun::restoreFolder(const QString& relative, const QString& chain)
{
    if (m_report.cancelled)
        return;
    std::optional<ConfinedFolder> to = destinationOf(relative, true, chain);
    // made is false because the node's own destination either existed or was made as a chain part
    // or original level, so finishFolders, not restoreTree, gives it its rights.
    if (to)
        restoreTree(relative, *to, false);
}

void RestoreRun::restoreTree(const QString& relative, const ConfinedFolder& to, bool made)
{
    std::vector<BackupSource::Entry> entries;
    ConfinedFolder from;
    try {
        // If listing or opening fails, the folder's whole content is reported as one failure.
        entries = m_source.list(relative);
        from = m_source.open(relative);
    } catch (const QvError& error) {
        fail(m_source.pathOf(relative), error.description());
        return;
    }
    restoreContent(relative, entries, from, to);
    // A folder that existed before keeps its rights; only one made by the run takes those of its
    // backup folder.
    if (!made)
        return;
    try {
        finishRestoredFolder(from, to);
    } catch (const QvError& error) {
        fail(m_source.pathOf(relative), error.description());
    }
}

void RestoreRun::restoreContent(const QString& relative, const std::vector<BackupSource::Entry>& entries,
                                const ConfinedFolder& from, const ConfinedFolder& to)
{
    for (const BackupSource::Entry& entry : entries) {
        if (m_report.cancelled)
            return;
        // The first pass handles subfolders only; the files follow in the second loop, once every
        // subfolder is done.
        if (entry.kind != BackupSource::EntryKind::Folder)
            continue;
        const QString path = m_source.pathOf(joined(relative, entry.name));
        bool made = false;
        // The loop runs again only after a full disk answered with Retry; every other outcome
        // reaches the break.
        for (;;) {
            try {
                bool madeNow = false;
                const ConfinedFolder sub = to.folder(entry.name, true, &madeNow);
                // made stays true over a retry: a folder created on the first try is found
                // existing on the next, yet it still needs its final rights.
                made = made || madeNow;
                restoreTree(joined(relative, entry.name), sub, made);
            } catch (const DiskFullError& error) {
                if (retryWhenFull(path, to.path() + entry.name, error.description()))
                    continue;
            } catch (const QvError& error) {
                fail(path, error.description());
            }
            break;
        }
    }
    for (const BackupSource::Entry& entry : entries) {
        if (m_report.cancelled)
            return;
        // Historized copies come back only as the version of their file at a date.
        if (entry.kind == BackupSource::EntryKind::File && !isHistorizedCopyName(u'/' + entry.name))
            restoreOne(from, entry.name, to);
    }
}

bool RestoreRun::retryWhenFull(const QString& copyPath, const QString& target, const QString& reason)
{
    // The next files would not fit either: the user frees space and retries, or stops.
    const DriveFullAnswer answer = m_ctx.ui.askDriveFull(driveFullQuestion(m_ctx, target, target));
    // Retry leaves the copy unreported; any other answer reports it, and Stop also cancels the
    // run.
    if (answer == DriveFullAnswer::Retry)
        return true;
    if (answer == DriveFullAnswer::Stop)
        m_report.cancelled = true;
    fail(copyPath, reason);
    return false;
}

bool RestoreRun::grantOverwrite()
{
    if (m_options.overwrite != OverwriteRule::Ask)
        return m_options.overwrite == OverwriteRule::Always;
    const int answer = m_ctx.ui.messageBox(
        m_ctx.tr(u"Mindestens eine Datei existiert bereits im Ziel-Verzeichnis. Möchten Sie die bereits "
                 u"existierenden Dateien überschreiben?"_s),
        vb::YesNoCancel | vb::Critical, m_ctx.tr(u"Warnung!"_s));
    // The answer becomes the rule, so the question comes at most once per run; Cancel also sets
    // Never and cancels the run.
    m_options.overwrite = answer == vb::Yes ? OverwriteRule::Always : OverwriteRule::Never;
    if (answer == vb::Cancel)
        m_report.cancelled = true;
    return answer == vb::Yes;
}

void RestoreRun::restoreOne(const ConfinedFolder& from, const QString& name, const ConfinedFolder& to)
{
    const QString copyPath = from.path() + name;
    m_ctx.ui.setFileText(copyPath);
    EventYield::yieldIfDue();
    // attempt rises on every pass, overwrite and password retries included, but only a plain error
    // compares it with Attempts; a full disk resets it to 0, so the next pass starts at 1.
    for (int attempt = 1;; ++attempt) {
        if (m_report.cancelled)
            return;
        RestoredCopy copy;
        try {
            restoreCopy(from, name, to, m_password, m_overwrite, m_options.date, copy);
            if (copy.restored)
                m_report.restored << to.path() + copy.name;
            return;
        } catch (const DiskFullError& error) {
            if (!retryWhenFull(copyPath, to.path() + copy.name, error.description()))
                return;
            attempt = 0;
        } catch (const QvError& error) {
            if (error.number() == QvErr::FileExists) {
                if (grantOverwrite()) {
                    m_overwrite = true;
                    continue;
                }
                if (!m_report.cancelled)
                    m_report.kept << to.path() + copy.name;
                return;
            }
            if (error.number() == ZipComponent::WrongPassword) {
                const FilePasswordAnswer answer = m_passwords.askFilePassword(
                    m_ctx, copyPath,
                    m_ctx.tr(u"Das in den Einstellungen gespeicherte Passwort ist für diese Datei ungültig. "
                             u"Womöglich wurde das Passwort geändert. Erneut mit diesem Passwort versuchen:"_s));
                if (answer.cancel || answer.ignore) {
                    // The run goes back to the stored password, so the next copy does not start
                    // with the candidate that just failed.
                    m_password = m_storedPassword;
                    m_report.cancelled = answer.cancel;
                    fail(copyPath, error.description());
                    return;
                }
                // The answer stays in use for later copies too; continue tries this copy again
                // with it.
                m_password = answer.password;
                continue;
            }
            // The third plain failure is reported; earlier ones fall through to another pass.
            if (attempt >= Attempts) {
                fail(copyPath, error.description());
                return;
            }
        }
    }
}
