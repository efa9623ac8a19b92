/*
 * Walks one source folder or file of a backup item depth first, reading each folder once and
 * walking its sub-folders before its own files. Each file passes an exclusion test, then a change
 * test, then a copy, check or size count that depends on the run mode. backupPath drives the
 * recursion and prepares each destination folder: it may delete the old copy first, clears link
 * copies and leftovers in the way, creates the folder when the first file needs it, and afterwards
 * removes copies of files gone from the source. Counters in the shared run state and the walk's
 * own counts of special files and kept folders grow as it goes; the counted messages are shown
 * once when the level-0 call returns.
 */
#include "engine/SourceWalk.h"

#include "engine/AppContext.h"
#include "engine/ArchiveState.h"
#include "engine/BackupFile.h"
#include "engine/BackupLog.h"
#include "engine/ChangeDetection.h"
#include "engine/DestinationFolders.h"
#include "engine/DriveFull.h"
#include "engine/DrivePath.h"
#include "engine/Exclusions.h"
#include "engine/FileReason.h"
#include "engine/GenerationFreeUp.h"
#include "engine/HistorizedVersions.h"
#include "engine/RemoveDeletedFiles.h"
#include "engine/RunLeftovers.h"
#include "engine/RunPause.h"
#include "engine/RunProgressDisplay.h"
#include "engine/ShowMessage.h"
#include "engine/StoredFilesList.h"
#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"
#include "platform/FolderHandle.h"
#include "platform/LinkCopy.h"
#include "platform/PathStatus.h"
#include "platform/SameFile.h"
#include "util/EventYield.h"
#include "util/Like.h"
#include "util/QvError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {
// Appends '/' only when the path lacks one, so "/a" and "/a/" both give "/a/"; folder paths in the
// walk are compared and joined in this form.
QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Takes everything up to and including the last '/': "/a/b.txt" gives "/a/", and a path with no
// slash gives an empty string because lastIndexOf returns -1.
QString folderOf(const QString& filePath)
{
    return filePath.left(filePath.lastIndexOf(u'/') + 1);
}

qint64 fileSize(const QString& path)
{
    return PathStatus::sizeOf(path);
}

// Collects the raw byte names of entries of kind File only, leaving out links and special files;
// the set tells the archive-state cleanup which files still exist.
QSet<QByteArray> regularFileNames(const QList<DirectoryReader::Entry>& entries)
{
    QSet<QByteArray> names;
    for (const DirectoryReader::Entry& entry : entries)
        if (entry.kind == DirectoryReader::Kind::File)
            names.insert(entry.rawName);
    return names;
}
} // namespace

SourceWalk::SourceWalk(AppContext& ctx, const Exclusions& exclusions, const BackupLog& log,
                       StoredFilesList& storedFiles, WalkItem item)
    : m_ctx(ctx), m_exclusions(exclusions), m_log(log), m_storedFiles(storedFiles), m_item(std::move(item)),
      m_absentMedia(ctx)
{
}

bool SourceWalk::isExcluded(const QString& path) const
{
    // A path is excluded by either the file exclusions or the item exclusions; the item test also
    // gets whether a backup is running.
    return m_exclusions.isExcludedFile(path) || m_exclusions.isExcludedByItem(path, m_ctx.run.backupRunning);
}

bool SourceWalk::backupPath(QString from, QString to, bool isFolder, const QString& pattern, SourceOptions options,
                            int level)
{
    RunState& run = m_ctx.run;
    // Once versioned is true it stays true for every deeper call, because options is passed down
    // by value; otherwise the source is looked up lower-cased with a slash, so "/Data/Docs"
    // matches "/data/docs/".
    if (!options.versioned)
        options.versioned = m_item.versionedSources.contains(withSlash(from).toLower());
    const bool storeDirect = options.storeDirect;
    // A cancel ends this level with true; only false tells the caller to stop the item. The report
    // guard below is not yet set up, so no counted message is shown.
    if (run.cancelRequested)
        return true;
    // Set up after the cancel test, so every later return of the level-0 call shows the
    // special-file and kept-copy messages once for the whole walk.
    const auto reportAtEnd = qScopeGuard([this, level] {
        if (level == 0) {
            reportSpecialFiles();
            reportKeptCopies();
        }
    });
    pauseBackup(m_ctx);

    if (isFolder) {
        from = withSlash(from);
    } else if (storeDirect) {
        // When a single file is stored directly, a destination that is the same file as the source
        // is refused with a message and the file is skipped.
        const QString name = from.mid(from.lastIndexOf(u'/') + 1);
        if (isSameFile(withSlash(to) + name, from)) {
            MessageRequest request;
            request.text = m_ctx.tr(u"Quelle:"_s) + u' ' + from + u"\r\n"_s + m_ctx.tr(u"Ziel:"_s) + u' ' + to +
                           u"\r\n"_s +
                           m_ctx.tr(u"Zwei gleiche Pfade werden nicht unterstützt! Sie müssen das Backup an einem "
                                    u"anderen Ort speichern!"_s);
            showMessage(m_ctx, request);
            return true;
        }
    }
    to = withSlash(to);
    const QString copiedFolder = isFolder ? from : folderOf(from);
    // The destination is the entered destination itself (storeDirect) or the destination plus the
    // copied folder's mirrored path. The FolderSource level counts the path's parts, so
    // "/data/photos/" has two and gives 3.
    const QString destFolder = storeDirect ? to : to + DrivePath::mirroredFolder(copiedFolder);
    // The levels of the walk below the item's destination copy the source's levels; a mirrored path copies the
    // source's whole path, its root folder included.
    const FolderSource folderSource{
        copiedFolder, storeDirect ? level + 1 : int(copiedFolder.split(u'/', Qt::SkipEmptyParts).size()) + 1};

    bool copiesKept = false;
    // The old copy is deleted once per top folder: at level 0, or at level 1 when storing
    // directly, where level 0 is the destination itself. At level 0 only the run-wide keep or an
    // absent medium keeps it, since the empty-folder rule needs level > 0.
    if (run.runMode == RunMode::Backup && run.deleteDestination && isFolder && level == (storeDirect ? 1 : 0)) {
        copiesKept = keepsCopiesOf(from, destFolder, PathStatus::isEmptyFolder(from), level);
        if (!copiesKept) {
            m_ctx.ui.setStatusText(m_ctx.tr(u"Lösche Verzeichnis auf dem Zieldatenträger: %1"_s, {destFolder}));
            // The whole copy goes before the exclusion test below and before any file is written.
            removeDirectoryTree(m_ctx, destFolder, true);
        }
    }
    if (isExcluded(from))
        return true;
    // Only a real backup clears link copies and leftovers; the check modes compare against the
    // destination as they find it.
    if (run.runMode == RunMode::Backup) {
        // chopped(1) drops the trailing slash so folderOf gives the parent: "/b/x/y/" gives
        // "/b/x/"; at level 0 the destination root is the lower bound.
        if (isFolder)
            removeLinkCopiesOnTheWay(level == 0 ? m_item.destinationRoot : folderOf(destFolder.chopped(1)), destFolder);
        // What a run of the item that ended before its time left in this folder goes.
        RunLeftovers::remove(destFolder);
    }
    // A destination inside the source is not backed up into itself again.
    if (isFolder && from.compare(m_item.destinationRoot, Qt::CaseSensitive) == 0)
        return true;
    // The top call's source is what the silent progress label names for the whole walk.
    if (level == 0)
        m_progressSource = from;
    // Shown on entry and again on every return of this call; the level-0 call forces it past the
    // throttle.
    showSilentProgress(level == 0);
    const auto showProgressAtEnd = qScopeGuard([this, level] { showSilentProgress(level == 0); });

    // One read of the folder: its sub-folders, and its files and symbolic links (a link is backed up as a link,
    // never followed; special files are left out and counted). Only this folder's names are held, never the
    // tree's.
    QList<DirectoryReader::Entry> folders;
    QList<DirectoryReader::Entry> files;
    // True when the folder listed any entry at all, of any kind; a listing with nothing in it may
    // later keep its copies.
    bool listedAnything = false;
    if (isFolder) {
        DirectoryReader reader(from);
        // ENOENT is left out of this report, so a folder gone since it was named is not counted as
        // a failure here. Returning true ends only this folder.
        if (!reader.isOpen() && reader.openError() != ENOENT) {
            // A folder that exists but cannot be read (no permission, a path too long) is reported, not
            // skipped silently: none of its files would be in the backup.
            reportFailure(from, QString(), ErrnoMap::toErrorNumber(reader.openError()),
                          m_ctx.tr(u"Der Ordner kann nicht gelesen werden: %1"_s,
                                   {QString::fromLocal8Bit(std::strerror(reader.openError()))}));
            return true;
        }
        DirectoryReader::Entry entry;
        while (reader.next(entry)) {
            listedAnything = true;
            // Sub-folders and files are held apart so that all sub-folders are walked before this
            // folder's files. A special file is counted only when its name matches the pattern,
            // and a non-UTF-8 name is shown percent-encoded.
            if (entry.kind == DirectoryReader::Kind::Folder)
                folders.append(entry);
            else if (entry.kind == DirectoryReader::Kind::File || entry.kind == DirectoryReader::Kind::SymLink)
                files.append(entry);
            else if (entry.kind == DirectoryReader::Kind::Special && matchesPattern(pattern, entry.name))
                skipSpecialFile(from + (entry.name.isEmpty() ? QString::fromLatin1(entry.rawName.toPercentEncoding("/"))
                                                             : entry.name));
        }
    }
    // The reported path is the raw bytes percent-encoded except for '/'. With no place and number
    // 0, the message shows this text as it is.
    const auto reportBadName = [&](const DirectoryReader::Entry& entry) {
        // A name that is not UTF-8 cannot be written back byte-exact: report it rather than mangle it.
        reportFailure(from + QString::fromLatin1(entry.rawName.toPercentEncoding("/")), QString(), 0,
                      m_ctx.tr(u"Der Name ist kein gültiger UTF-8-Text und wird nicht gesichert."_s));
    };
    // Any listed sub-folder counts, even when the options do not enter sub-folders; such a folder
    // is then never created as an empty leaf below.
    const bool sawSubfolder = !folders.isEmpty();
    if (options.subfolders) {
        for (const DirectoryReader::Entry& entry : std::as_const(folders)) {
            if (run.cancelRequested)
                return true;
            if (entry.name.isEmpty()) {
                reportBadName(entry);
                continue;
            }
            // A directly stored sub-folder gets its own destination name; otherwise the same
            // destination goes down, since destFolder is rebuilt from the mirrored path at every
            // level.
            const QString subTo = storeDirect ? to + entry.name : to;
            // A false from below stops this level too, so the stop reaches the top; a cancel
            // returns true instead.
            if (!backupPath(from + entry.name, subTo, true, pattern, options, level + 1))
                return false;
        }
    }

    // folderReady is set once the first file that needs the destination folder has made it, so
    // later files skip makeFolder; folderFailed records that making it failed.
    bool folderReady = false;
    bool folderFailed = false;
    bool anyEntry = false;
    // The change test looks the folder's files and their copies up by name in the open folders.
    const FolderHandle sourceFolder = isFolder ? FolderHandle(from) : FolderHandle();
    // Opened even when one file is walked; there the source handle stays closed and the change
    // test falls back to paths.
    const FolderHandle copyFolder(destFolder);
    // Every handled file counts as walked, changed or not. False ends the file loop on a cancel,
    // on a stop from processFile, or once the destination folder could not be made.
    const auto handle = [&](const QString& source, const QString& name, const QByteArray& rawName, bool link) {
        anyEntry = true;
        showSilentProgress(false);
        // Lets the event loop run at intervals, so that a cancel or a pause can arrive while a
        // long folder is walked.
        EventYield::yieldIfDue();
        if (run.cancelRequested)
            return false;
        pauseBackup(m_ctx);
        const bool goOn = processFile(source, {destFolder, folderSource}, name,
                                      {sourceFolder, copyFolder, rawName, link}, options, folderReady, folderFailed);
        ++run.filesWalked;
        ++run.itemFilesWalked;
        // The progress object decides when a walked file is worth a redraw; only then is the run
        // progress shown.
        if (run.progress.fileWalked())
            showRunProgress(m_ctx);
        return goOn && !folderFailed;
    };
    if (isFolder) {
        for (const DirectoryReader::Entry& entry : std::as_const(files)) {
            // A file with a bad name is reported, and a file that does not match the pattern is
            // skipped. Neither is counted as walked, and neither marks the folder as having
            // entries.
            if (entry.name.isEmpty()) {
                reportBadName(entry);
                continue;
            }
            if (!matchesPattern(pattern, entry.name))
                continue;
            if (!handle(from + entry.name, entry.name, entry.rawName, entry.kind == DirectoryReader::Kind::SymLink))
                break;
        }
    } else if (const QFileInfo info(from); info.isFile()) {
        // A single path: QFileInfo follows a symbolic link, so a linked file given by path is
        // handled as a regular file. No raw name is passed, and the closed source handle makes the
        // change test use paths.
        handle(from, from.mid(from.lastIndexOf(u'/') + 1), QByteArray(), false);
    } else if (info.exists() && !info.isDir()) {
        // A path that exists but is neither a file nor a folder is a special file; a folder given
        // as a file path is passed over.
        skipSpecialFile(from);
    }
    // The archive states of files no longer in the folder go (with the folder's cleared bits, in one write).
    if (isFolder && ArchiveState::isUsed(m_ctx))
        ArchiveState::forgetGone(m_ctx, from, regularFileNames(files));
    // After a cancel, nothing more is created or removed for this folder.
    if (run.cancelRequested)
        return true;
    // Making this folder's copy failed: the walk goes on only when the destination root can still
    // be made; otherwise false stops the item.
    if (folderFailed)
        return createDestinationRoot();
    // An empty leaf folder (or one whose files were all skipped) is created; a pattern that matched nothing
    // creates nothing.
    const bool listingFoundSomething = anyEntry || (isFolder && pattern == u"*.*"_s);
    // With no sub-folder listed, no deeper level creates this folder. It is made here when files
    // were handled but none needed writing, or when "*.*" covers the listing. For example, "*.doc"
    // over an empty folder creates nothing.
    if (run.runMode != RunMode::SpaceCalculation && !folderReady && !sawSubfolder && listingFoundSomething) {
        try {
            makeFolder(destFolder, folderSource);
        } catch (const QvError&) {
            // Same fallback as a failed file folder: the walk goes on only if the destination root
            // can be made.
            return createDestinationRoot();
        }
    }
    // Copies of files gone from the source are removed only in synchronising or generational
    // backups, and not when this folder keeps its copies. Each missing entry is tested again with
    // listsNothing false, so only one on an absent medium keeps its copy.
    if (run.runMode == RunMode::Backup && isFolder && (run.synchronisation || run.generationalItem) && !copiesKept &&
        !keepsCopiesOf(from, destFolder, !listedAnything, level))
        removeDeletedFiles(m_ctx, storeDirect, from, to,
                           [&](const QString& missing) { return keepsCopiesOf(missing, QString(), false, level + 1); });
    return true;
}

// For example, a source folder at level 2 that listed nothing while its copies hold entries is
// kept; the same folder at level 0 is kept only when its medium is away.
bool SourceWalk::keepsCopiesOf(const QString& from, const QString& copies, bool listsNothing, int level)
{
    // The run-wide keep returns before the counting, so it adds nothing to the item's message.
    if (m_ctx.run.keepDeletedCopies)
        return true; // the item's source lists nothing: said once for the item
    const bool mediumAway = m_absentMedia.holds(from);
    if (!mediumAway && !(level > 0 && listsNothing && PathStatus::holdsEntries(copies)))
        return false;
    // Post-increment: the folder found while the count is still 0 is the one the message names.
    if (m_foldersKept++ == 0)
        m_firstFolderKept = from;
    m_mediumAway = m_mediumAway || mediumAway;
    return true;
}

void SourceWalk::reportKeptCopies()
{
    if (m_foldersKept == 0)
        return;
    MessageRequest request;
    request.text = m_ctx.tr(u"%1 Ordner der Quelle sind leer oder ihr Datenträger ist nicht eingehängt; ihre Kopien "
                            u"in der Sicherung werden nicht entfernt. Zuerst:[newline]%2"_s,
                            {QString::number(m_foldersKept), m_firstFolderKept});
    // The stop sign where a medium is away; an empty folder may be the user's own doing.
    request.buttons = m_mediumAway ? vb::Critical : vb::Exclamation;
    showMessage(m_ctx, request);
    // The counts are reset after showing, so the next level-0 walk by this object starts its own
    // message.
    m_foldersKept = 0;
    m_firstFolderKept.clear();
    m_mediumAway = false;
}

// The compiled pattern is cached by its text and rebuilt only when another pattern comes; when
// m_pattern holds no pattern, no name matches.
bool SourceWalk::matchesPattern(const QString& pattern, const QString& name)
{
    // "*.*" takes every name without compiling, names with no dot included.
    if (pattern == u"*.*"_s)
        return true;
    if (pattern != m_patternText) {
        m_patternText = pattern;
        m_pattern = Like::compile(pattern, Qt::CaseInsensitive);
    }
    return m_pattern && m_pattern->matches(name);
}

void SourceWalk::skipSpecialFile(const QString& path)
{
    // An excluded special file is neither counted nor named.
    if (isExcluded(path))
        return;
    if (m_specialFiles++ == 0)
        m_firstSpecialFile = path;
}

void SourceWalk::reportSpecialFiles()
{
    if (m_specialFiles == 0)
        return;
    MessageRequest request;
    request.text = m_ctx.tr(u"%1 Einträge der Quelle sind keine Dateien (FIFO, Socket, Gerät) und werden nicht "
                            u"gesichert, zuerst:[newline]%2"_s,
                            {QString::number(m_specialFiles), m_firstSpecialFile});
    request.buttons = vb::Exclamation;
    showMessage(m_ctx, request);
    // Reset after showing, as in reportKeptCopies, so each level-0 walk reports only its own
    // special files.
    m_specialFiles = 0;
    m_firstSpecialFile.clear();
}

void SourceWalk::showSilentProgress(bool always)
{
    const RunState& run = m_ctx.run;
    if (!run.silentMode || run.paused) // a pause shows its own text
        return;
    // The first call finds the timer invalid and always shows. After that, a call within
    // EventYield::IntervalMs of the last display is skipped unless always.
    if (!always && m_progressShown.isValid() && m_progressShown.elapsed() < EventYield::IntervalMs)
        return;
    m_progressShown.start();
    // The share of the item's expected files already walked, capped at 100, and 0 when nothing is
    // expected: 150 of 200 gives 75, and 250 of 200 gives 100.
    const double percent = run.itemFilesExpected > 0
                               ? qMin(100.0, double(run.itemFilesWalked) * 100.0 / double(run.itemFilesExpected))
                               : 0.0;
    // Two decimals in the system locale, for example "/data/ (75.00%)", with a comma where the
    // system uses one.
    const QString text = m_progressSource + u" ("_s + QLocale::system().toString(percent, 'f', 2) + u"%)"_s;
    m_ctx.ui.setStatusText(text);
}

bool SourceWalk::freeUp(const QString& currentFolder)
{
    // The destination is passed as entered, with its variables, along with the folder being
    // written; the callback returns removeDirectoryTree's result for the folder chosen for
    // deletion.
    return mayFreeUpByDeletingFolders(m_ctx, m_item.enteredDestination, currentFolder, [this](const QString& folder) {
        return removeDirectoryTree(m_ctx, folder, true);
    });
}

void SourceWalk::makeFolder(const QString& folder, const FolderSource& source)
{
    // Lets isValidPath call freeUp for this folder when it needs room; folder is captured by
    // value.
    const auto makeRoom = [this, folder] { return freeUp(folder); };
    isValidPath(m_ctx, folder, makeRoom, source);
}

// Turns makeFolder's exception into a result: true when making the item's destination root throws
// no QvError.
bool SourceWalk::createDestinationRoot()
{
    try {
        makeFolder(m_item.destinationRoot);
        return true;
    } catch (const QvError&) {
        return false;
    }
}

bool SourceWalk::processFile(const QString& source, const FolderPair& folders, const QString& name,
                             const LookupByName& lookup, const SourceOptions& options, bool& folderReady,
                             bool& folderFailed)
{
    const QString& destFolder = folders.destination;
    RunState& run = m_ctx.run;
    // A link is stored as a link, never packed; every file of a zipped or encrypted item is, ".zip" files too, so that
    // "a.txt" and "a.txt.zip" never share one place.
    const bool packedPlace = !lookup.isLink && (options.encrypt || options.zip);
    // For example, "a.txt" of a zipped item goes to "a.txt.zip", and "a.txt.zip" goes to
    // "a.txt.zip.zip", so the two never collide; a link keeps its bare name.
    const QString place = destFolder + name + (packedPlace ? u".zip"_s : QString());

    // An excluded file is counted but takes no further step, not even the folder creation.
    if (isExcluded(source)) {
        ++run.filesExcluded;
        return true;
    }
    bool unchanged = false;
    // There is no change test in space calculation or when all files are copied. A link is
    // compared as a link; a quick run trusts the archive bit, a cleared bit meaning unchanged;
    // otherwise the open folders are searched by raw name, with ".zip" added to the copy's name
    // when packed, or by path when one file is walked.
    if (run.runMode != RunMode::SpaceCalculation && m_item.onlyChangedFiles) {
        if (lookup.isLink)
            unchanged = isCurrentLinkCopy(source, place);
        else if (run.quickModeRun)
            unchanged = !ArchiveState::isSet(m_ctx, source);
        else if (lookup.source.isOpen())
            unchanged = localFileIsEqual(lookup.source, lookup.rawName, lookup.copy,
                                         packedPlace ? lookup.rawName + ".zip" : lookup.rawName, place, packedPlace,
                                         m_item.copyTimes);
        else
            unchanged = localFileIsEqual(source, place, packedPlace, m_item.copyTimes);
    }
    if (unchanged) {
        // The main window's status line; in a silent run the small window's label shows the item's progress.
        if (!run.silentMode)
            m_ctx.ui.setStatusText(m_ctx.tr(u"Durchsuche auf geänderte Dateien..."_s));
        return true;
    }
    // The destination folder is made by the first file that must be written or checked, so a
    // folder of unchanged files creates nothing here; a failure marks the folder failed and stops
    // its files.
    if (run.runMode != RunMode::SpaceCalculation && !folderReady) {
        try {
            makeFolder(destFolder, folders.source);
            folderReady = true;
        } catch (const QvError&) {
            folderFailed = true;
            return false;
        }
    }
    if (run.cancelRequested)
        return false;
    // Shows the path below the item's source: with root "/data", "/data/x/a.txt" shows as
    // "/x/a.txt".
    m_ctx.ui.setFileText(source.mid(m_item.sourceRoot.size()));

    if (run.runMode == RunMode::SpaceCalculation) {
        // Space calculation only adds file sizes; links add nothing.
        if (!lookup.isLink)
            run.totalBytes += static_cast<double>(fileSize(source));
        return true;
    }
    // A link never reaches BackupFile: a backup rewrites the link, and the check modes compare it.
    if (lookup.isLink)
        return run.runMode == RunMode::Backup ? backUpLink(source, place, options.versioned) : checkLink(source, place);
    BackupFile file;
    file.setSourcePath(source);
    file.destPath = place;
    file.versionedCopy = options.versioned;
    file.encrypted = options.encrypt;
    file.zipped = options.zip;
    file.copyTimes = m_item.copyTimes;
    file.encryptionPassword = run.encryptionPassword;
    // Both check modes verify the copy through BackupFile; any other mode that gets here writes
    // it.
    if (run.runMode == RunMode::FullCheck || run.runMode == RunMode::QuickCheck)
        return checkFile(file);
    return backUpFile(file);
}

bool SourceWalk::checkFile(BackupFile& file)
{
    // A cancel thrown by the check is swallowed; any other QvError is reported and counted. Always
    // true, so one bad copy never stops the folder.
    try {
        file.checkFile(m_ctx);
    } catch (const RunCancelledError&) {
    } catch (const QvError& error) {
        reportFailure(file, error.number(), error.description());
    }
    return true;
}

bool SourceWalk::backUpFile(BackupFile& file)
{
    // The closure does the copy; writeCopy adds the retries, the counting and the log entry.
    return writeCopy(file.sourcePath(), file.destPath, &file, [this, &file] { file.backUp(m_ctx, true); });
}

bool SourceWalk::backUpLink(const QString& source, const QString& place, bool versioned)
{
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    // The link's own name, not its target, decides whether its old copy is historized globally.
    const bool historize = versioned || mustBeHistorizedGlobally(m_ctx.run, name);
    return writeCopy(source, place, nullptr, [&] {
        // The target is read at write time, not taken from the listing; a failed read throws from
        // the current errno.
        const std::optional<QByteArray> target = LinkCopy::target(source);
        if (!target) // gone or replaced since the folder was read
            ErrnoMap::throwSystemError(errno);
        // An older copy that is a file is kept as a version; a link never is.
        LinkCopy::make(place, *target, [&] {
            if (historize)
                historizeFile(m_ctx, place);
        });
    });
}

bool SourceWalk::checkLink(const QString& source, const QString& place)
{
    if (isCurrentLinkCopy(source, place))
        return true;
    const QFileInfo copy(place);
    RunMessage message;
    message.time = m_ctx.clock.now();
    // exists() follows a link, so a copy that is a dangling link is caught by isSymLink and
    // reported as different, not missing.
    message.text = copy.exists() || copy.isSymLink() ? m_ctx.tr(u"Datei ist unterschiedlich: [newline]%1"_s, {place})
                                                     : m_ctx.tr(u"Datei fehlt: [newline]%1"_s, {place});
    message.iconWord = u"attention"_s;
    m_ctx.ui.addRunMessage(message);
    // A difference is only listed in the run's messages; it is not counted as a failed file, and
    // the walk goes on.
    return true;
}

bool SourceWalk::writeCopy(const QString& source, const QString& place, const BackupFile* file,
                           const std::function<void()>& write)
{
    RunState& run = m_ctx.run;
    // Loops only to repeat the same write, after space was freed or the user chose Retry.
    for (;;) {
        try {
            write();
            ++run.backedUpFiles;
            if (file) // the size is asked only where the copy did not tell its bytes (packed copies)
                run.progress.fileCopied(run.progress.copyReported() ? 0 : fileSize(source));
            // Each stored copy, file or link, is added to the stored-files list under its path
            // relative to the item's source; a link adds no bytes above.
            m_log.addFileToList(run, m_storedFiles, source, m_item.sourceRoot.size());
            return true;
        } catch (const RunCancelledError&) {
            // A cancel during the write counts nothing and ends quietly.
            return true;
        } catch (const DiskFullError&) {
            // Freeing up works on the folder of the copy. Each time an old generation goes, the
            // write is tried again, for as long as the disk stays full and there is something left
            // to free.
            if (run.freeUpSpace && freeUp(place.left(place.lastIndexOf(u'/') + 1)))
                continue; // an old generation made room: the same file again
            if (run.cancelRequested)
                return true;
            // Every later file would fail the same way: the user decides once.
            switch (askDriveFull(m_ctx, source, place)) {
            case DriveFullAnswer::Retry:
                continue;
            case DriveFullAnswer::Stop:
                run.cancelRequested = true;
                // Stop cancels the whole run and counts one backup error; GoOn leaves this file
                // uncopied without counting it as failed.
                ++run.backupErrors;
                return true;
            case DriveFullAnswer::GoOn:
                return true;
            }
        } catch (const QvError& error) {
            // Any other error is reported and counted as a failed file, and the walk goes on with
            // the next file.
            reportFailure(source, place, error.number(), error.description(), file ? file->toText() : QString());
            return true;
        }
    }
}

void SourceWalk::removeLinkCopiesOnTheWay(const QString& below, const QString& folder)
{
    // For example, below "/b/" and folder "/b/x/y/" remove own links at "/b/x" and "/b/x/y": each
    // level deeper than below, the folder itself included. A folder not under below is left alone.
    if (!folder.startsWith(below))
        return;
    // A folder of the source that was a symbolic link before has the link's copy at its place; it goes, so that
    // the folder is written as a folder and nothing is ever written or compared through the link.
    for (qsizetype end = folder.indexOf(u'/', below.size()); end > 0; end = folder.indexOf(u'/', end + 1))
        LinkCopy::removeOwnLink(folder.left(end));
}

void SourceWalk::reportFailure(const QString& source, const QString& place, int number, const QString& text,
                               const QString& fileObject)
{
    RunState& run = m_ctx.run;
    // A file the user asked not to be told about again gets no message but still counts as failed.
    if (!m_ctx.dontSay.isDontSayFile(m_ctx.registry, source)) {
        MessageRequest request;
        // Without a place, for a folder or a name problem, the given text stands alone; with one,
        // failureReason builds the text from both paths, the number and the text.
        request.text = m_ctx.tr(u"Konnte nicht kopiert werden:"_s) + u"\r\n"_s + source + u"\r\n\r\n"_s +
                       (place.isEmpty() ? text : failureReason(m_ctx, source, place, text, number));
        request.backupFileObject = fileObject;
        showMessage(m_ctx, request);
    }
    ++run.failedFiles;
}

void SourceWalk::reportFailure(const BackupFile& file, int number, const QString& text)
{
    // A BackupFile's failure names its source, its destination and its own text form for the
    // message.
    reportFailure(file.sourcePath(), file.destPath, number, text, file.toText());
}
