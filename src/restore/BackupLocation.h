#pragma once

#include "restore/BackupSource.h"

#include <QString>
#include <memory>

class AppContext;

// The three kinds of backup location a restore reads from, told apart by the location's text.
namespace BackupLocation {
enum class Kind {
    Folder, // any folder path
    Remote, // "[Remote Backup]", alone or followed by "/" and a path: the remote backup area on the FTP server
    Tape,   // "\\.\Tape" + the drive number
};
Kind kindOf(const QString& location);

// The source that reads the location. The remote area and tapes are not available in this version: their
// source answers every request with a message saying so.
std::unique_ptr<BackupSource> sourceFor(AppContext& ctx, const QString& location);
} // namespace BackupLocation
