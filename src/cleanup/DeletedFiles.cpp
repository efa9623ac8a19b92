/*
 * Finds the copies in a backup whose original on this system is confirmed gone, and removes them.
 * find walks the place with BackupWalk and maps each entry's parent folder through DrivePath to
 * its original folder. It then lists the entries whose original is missing and does not enter gone
 * folders. countEntries walks the same tree only to size the progress of find. remove takes the
 * entries the caller confirmed, orders them, checks each one again, and deletes it through the
 * confined folder, collecting failures in a Report instead of throwing.
 */
#include "cleanup/DeletedFiles.h"

#include "cleanup/CleanupPlace.h"
#include "engine/AbsentMedia.h"
#include "engine/DrivePath.h"
#include "engine/HistorizedVersions.h"
#include "engine/RemoveDeletedFiles.h"
#include "platform/ErrnoMap.h"
#include "platform/FolderTree.h"
#include "util/QvError.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace DeletedFiles {

namespace {
// The original folder on this system of the backup folder at relative ("" for the place); empty when it has
// none here.
QString originalFolderOf(const CleanupPlace& place, const QString& relative)
{
    // The relative folder gets a closing "/", so DrivePath sees a folder path below the place,
    // which also ends with "/". A path that maps to a Windows drive has no original on this
    // system.
    const DrivePath::OriginalFolder original =
        DrivePath::originalFolder(place.path() + (relative.isEmpty() ? QString() : relative + u'/'));
    return original.windowsDrive ? QString() : original.path;
}

// Whether the original of a listed entry is still gone (it may have come back since the search).
bool stillGone(const CleanupPlace& place, const Entry& entry, const AbsentMedia& absentMedia)
{
    const QString name = BackupWalk::splitParent(entry.path).second;
    // original is the original folder plus the name, so cutting the name's length off gives the
    // folder back. For example, "/home/u/a.txt" minus "a.txt" gives "/home/u/".
    const QString folder = entry.original.chopped(name.size());
    return (entry.folder ? isFolderDeleted(name, folder) : isFileDeleted(place.path() + entry.path, folder)) &&
           !absentMedia.holds(entry.original);
}

int depthOf(const Entry& entry)
{
    return int(entry.path.count(u'/'));
}
} // namespace

std::vector<Entry> find(const CleanupPlace& place, const AbsentMedia& absentMedia, const BackupWalk::GoOn& goOn)
{
    std::vector<Entry> found;
    BackupWalk::walk(
        place.folder(),
        [&](const BackupWalk::Entry& entry) {
            const bool folder = entry.kind == BackupWalk::Kind::Folder;
            const QString originalFolder = originalFolderOf(place, BackupWalk::splitParent(entry.path).first);
            // An entry without an original here, such as a folder above the drive folder, is never
            // listed. Folders of this kind are still entered so that the drive folder below them
            // is reached.
            if (originalFolder.isEmpty())
                return folder;
            const bool gone =
                folder ? isFolderDeleted(entry.name, originalFolder)
                       : isFileDeleted(place.path() + entry.path, originalFolder) &&
                             !isHistorizedCopyName(place.path() + entry.path);
            if (gone && !absentMedia.holds(originalFolder + entry.name))
                found.push_back({entry.path, originalFolder + entry.name, folder});
            // Only folders whose original still exists are entered, so a gone folder is listed
            // once and its contents are not listed again.
            return folder && !gone;
        },
        goOn);
    return found;
}

int countEntries(const CleanupPlace& place, const BackupWalk::GoOn& goOn)
{
    int count = 0;
    BackupWalk::walk(
        place.folder(),
        [&](const BackupWalk::Entry&) {
            ++count;
            return true;
        },
        goOn);
    return count;
}

Report remove(const CleanupPlace& place, const AbsentMedia& absentMedia, const std::vector<Entry>& confirmed,
              const BackupWalk::GoOn& goOn)
{
    std::vector<Entry> ordered = confirmed;
    // Files sort before folders, and deeper folders sort before shallower ones. For example,
    // "R/a/b" (depth 2) goes before "R/a" (depth 1). Files keep their order because the sort is
    // stable.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return !a.folder;
        return a.folder && depthOf(a) > depthOf(b);
    });
    // This is handed to the recursive removal of a folder, so a cancel can stop it part-way; the
    // removal then answers ECANCELED.
    const FolderTree::GoOn keepGoing = [&] { return !goOn || goOn(); };
    Report report;
    for (const Entry& entry : ordered) {
        if (goOn && !goOn()) {
            report.cancelled = true;
            break;
        }
        // The original may have come back, or its medium may have been unmounted, since the
        // search. Either case keeps the copy.
        if (!stillGone(place, entry, absentMedia))
            continue;
        const QString shown = place.path() + entry.path;
        const auto [parent, name] = BackupWalk::splitParent(entry.path);
        try {
            BackupWalk::withFolder(place.folder(), parent, [&](const ConfinedFolder& folder) {
                struct stat st {};
                if (!folder.status(name, st))
                    return; // gone already
                // What is there now must still be what was listed: a file never takes a folder with it.
                const int err = S_ISDIR(st.st_mode) != entry.folder ? (entry.folder ? ENOTDIR : EISDIR)
                                                                    : folder.remove(name, keepGoing);
                if (err == 0)
                    ++report.removed;
                else if (err == ECANCELED)
                    report.cancelled = true;
                else if (err != ENOENT)
                    report.failures << ErrnoMap::systemError(err).description() + u": " + shown;
            });
        } catch (const QvError& error) {
            // withFolder throws when a level of the parent is missing, is not a folder, or is a
            // link. The failure is recorded and the next entry goes on.
            report.failures << error.description();
        }
        if (report.cancelled)
            break;
    }
    return report;
}

} // namespace DeletedFiles
