#pragma once

#include "platform/ConfinedFolder.h"
#include "platform/ExclusiveFileLock.h"

#include <QString>

#include <vector>

class AppContext;

// The backup folder a clean-up deletes in, checked and held for as long as the object lives:
// - a remote backup ("[Remote Backup]...") is not offered here yet;
// - the file-system root and the user's home folder itself are refused (whatever their spelling), so that no
//   clean-up can reach everything the user has;
// - the folder is held open without following links below it (ConfinedFolder): deleting through it never
//   leaves it and never follows a link planted in the backup;
// - the destination locks of the folder and of every folder above it are taken, the same locks a backup run
//   takes on its destination: while a clean-up works in a backup no run (in this process or another) writes
//   there, and a clean-up does not start while one does.
class CleanupPlace {
public:
    // Throws QvError with a message for the user: NotFound for a folder that does not exist or cannot be
    // reached, FailedStep for a refused place or one a run is writing.
    static CleanupPlace open(AppContext& ctx, const QString& path);

    const ConfinedFolder& folder() const { return m_folder; }
    // The folder as the user gave it, ending with "/", for messages.
    const QString& path() const { return m_folder.path(); }

private:
    CleanupPlace(ConfinedFolder folder, std::vector<ExclusiveFileLock> locks)
        : m_folder(std::move(folder)), m_locks(std::move(locks))
    {
    }

    ConfinedFolder m_folder;
    std::vector<ExclusiveFileLock> m_locks;
};
