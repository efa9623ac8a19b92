#pragma once

#include "cleanup/DeletedFilesWalk.h"

#include <QString>
#include <QStringList>

#include <vector>

class AbsentMedia;
class CleanupPlace;

// Copies in a backup whose original on this computer no longer exists, and their removal. An original counts as
// gone only when it is confirmed missing, by the rule the backup run's removal of deleted files uses: an
// original that cannot be looked at (no permission, an unplugged medium, a file where a folder was) never makes
// its copy "deleted"; nor does an original on a medium that is not mounted now, by the mount test the run uses
// (AbsentMedia), while an original gone from a folder that the user emptied is. The original place comes from the drive folder in the copy's path ("ROOT$"); a copy
// stored without one, or of another system's drive, has no original here and is never listed.
namespace DeletedFiles {
struct Entry {
    QString path;     // in the backup, relative to the clean-up place
    QString original; // where it came from
    bool folder = false;
};

// Every current copy (historized copies are never listed) and every folder of the backup whose original is gone;
// a gone folder is listed once and not entered. Throws QvError when a folder of the backup cannot be read.
std::vector<Entry> find(const CleanupPlace& place, const AbsentMedia& absentMedia, const BackupWalk::GoOn& goOn);
// The number of files and folders below the place, for the progress of find.
int countEntries(const CleanupPlace& place, const BackupWalk::GoOn& goOn);

struct Report {
    int removed = 0;
    QStringList failures; // one line each: the reason, ": " and the path in the backup
    bool cancelled = false;
};
// Removes the confirmed entries: the files first, then the folders, the deepest first, each with everything in
// it. An entry whose original has come back since the search stays. Only the entry itself goes, never what a link
// points to, and nothing outside the place. A failure is reported and the rest goes on.
Report remove(const CleanupPlace& place, const AbsentMedia& absentMedia, const std::vector<Entry>& confirmed,
              const BackupWalk::GoOn& goOn);
} // namespace DeletedFiles
