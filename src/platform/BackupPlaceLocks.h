#pragma once

#include "platform/PlaceLock.h"

#include <QString>
#include <vector>

// The locks a backup run or a clean-up holds on backup folders (PlaceLock: seen by every process of every user),
// for as long as the object lives or until clear. Both lock their folder exclusively and each folder above it
// shared, the file-system root left out; of a run's destination that is not made yet only the folders above it
// that exist (a folder made by a run is locked by its next run). So a run and a clean-up exclude each other when one's folder lies at or below the other's, in
// whichever order they start, and so do two runs into one folder, or into a folder and one below it; runs and
// clean-ups of folders side by side go on together (two users' backups below /home). A folder the user cannot
// open is left out. The locks one object already holds count as its own: the items of one run may share folders.
class BackupPlaceLocks {
public:
    // Takes the locks of a run into folder or a clean-up of it. Answers the folder whose lock another process (or
    // another object) holds, and then keeps none of the locks this call would have taken; empty when all are held.
    QString lockFolder(const QString& folder);
    // Gives up every lock.
    void clear() { m_locks.clear(); }

private:
    struct Request {
        QString folder;
        PlaceLock::Mode mode;
    };
    QString lock(const std::vector<Request>& requests);
    PlaceLock* held(const QString& folder);

    std::vector<PlaceLock> m_locks;
};
