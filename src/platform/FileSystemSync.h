#pragma once

#include <QString>

namespace FileSystemSync {
// Writes everything cached for the file system that holds path to its disk (syncfs). Copies are renamed into
// place only when complete, so a crashed process never leaves a cut copy; this sync makes the item's copies
// survive a power loss too, once for the whole item instead of once per file. Failures are ignored.
void syncFileSystemOf(const QString& path);
} // namespace FileSystemSync
