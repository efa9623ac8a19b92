#pragma once

#include "platform/ConfinedFolder.h"

#include <QString>
#include <vector>

// Where the copies of a backup are read from: a local or mounted folder, the remote backup area, a tape. The
// tree, the search and the restore see only this, so a new kind of location plugs in without changing them.
// Relative paths are "/"-separated below the location; "" is the location itself.
class BackupSource {
public:
    enum class EntryKind { Folder, File };
    struct Entry {
        QString name;
        EntryKind kind = EntryKind::File;
    };

    virtual ~BackupSource() = default;
    // The entries of a folder of the backup: its folders, then its files (symbolic links among them), each
    // sorted by name. Throws QvError.
    virtual std::vector<Entry> list(const QString& relativeFolder) = 0;
    // A folder of the backup opened for reading its copies. Throws QvError.
    virtual ConfinedFolder open(const QString& relativeFolder) = 0;
    // The path of a copy or folder of the backup, for messages and for the version lookup.
    virtual QString pathOf(const QString& relative) const = 0;
};
