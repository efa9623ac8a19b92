#pragma once

#include "platform/ConfinedFolder.h"
#include "platform/BackupPlaceLocks.h"

#include <QString>

class AppContext;

// The backup folder a clean-up deletes in, checked and held for as long as the object lives:
// - a remote backup ("[Remote Backup]...") is not offered here yet;
// - the file-system root and the user's home folder itself are refused (whatever their spelling), so that no
//   clean-up can reach everything the user has, and so are kernel and pseudo file systems and /dev
//   (MountTable::systemFileSystemOf);
// - the folder is held open without following links below it (ConfinedFolder): deleting through it never
//   leaves it and never follows a link planted in the backup;
// - the folder is locked as backup runs lock their destinations (BackupPlaceLocks): while a clean-up works in a
//   backup no run (of any process, user or session) writes there, below or above it, and a clean-up does not
//   start while one does.
class CleanupPlace {
public:
    // Throws QvError with a message for the user: NotFound for a folder that does not exist or cannot be
    // reached, FailedStep for a refused place or one a run is writing.
    static CleanupPlace open(AppContext& ctx, const QString& path);
    // The same for a clean-up that deletes by name alone (--prune): a folder without a trace of a backup
    // (holdsBackupTraces) is refused too (FailedStep, naming the traces).
    static CleanupPlace openBackup(AppContext& ctx, const QString& path);

    const ConfinedFolder& folder() const { return m_folder; }
    // The folder as the user gave it, ending with "/", for messages.
    const QString& path() const { return m_folder.path(); }

private:
    CleanupPlace(ConfinedFolder folder, BackupPlaceLocks locks)
        : m_folder(std::move(folder)), m_locks(std::move(locks))
    {
    }

    ConfinedFolder m_folder;
    BackupPlaceLocks m_locks;
};
