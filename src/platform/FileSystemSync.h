#pragma once

#include <QString>

namespace FileSystemSync {
// Writes everything cached for the file system that holds path to its disk (syncfs). Copies are renamed into
// place when complete, so a crashed process never leaves a cut copy; only this sync, once for the whole item
// instead of once per file, makes the item's copies survive a power loss or an unplugged disk. Answers 0, or
// the errno of the open or the sync (a write error the kernel met while writing the copies out).
int syncFileSystemOf(const QString& path);
} // namespace FileSystemSync
