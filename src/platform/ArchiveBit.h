#pragma once

#include <QString>

struct stat;

// The archive attribute of a file, kept in the extended attribute user.qvb.archived as
// "inode:mtime_ns:size". The bit is set when the attribute is missing or no longer describes the file (it
// changed, or it is another file that carried the attribute along). Filesystems without user extended
// attributes: the bit always reads set and clearing does nothing.
namespace ArchiveBit {
inline constexpr const char* AttributeName = "user.qvb.archived";

bool isSet(const QString& path);
// Records the file as archived (when it is not yet). Failures are ignored: the bit stays set and the file is
// copied again.
void clear(const QString& path);
// Records the open file as archived in the state status describes (the version that was backed up).
void clear(int fd, const struct stat& status);
} // namespace ArchiveBit
