#pragma once

#include <QString>

#include <sys/stat.h>

// What is at a path, asked by name (stat, or lstat where a link itself counts).
namespace PathStatus {
enum class Links { Follow, NoFollow };

// Whether anything is at path, a symbolic link included (not followed).
bool exists(const QString& path);
// Whether path is known to be missing (ENOENT), not merely unreachable; a link is not followed.
bool isMissing(const QString& path);
// Whether path leads to a folder, following links.
bool isFolder(const QString& path);
// Whether path is a regular file (following links, or only the file itself); st gets its status.
bool regularFileStatus(const QString& path, Links links, struct stat& st);
// Whether the folder at path can be read and lists nothing; false when it lists anything or cannot be read.
bool isEmptyFolder(const QString& path);
// Whether the folder at path can be read and lists anything.
bool holdsEntries(const QString& path);
// The size of the file at path, following links; 0 when it cannot be asked.
qint64 sizeOf(const QString& path);
} // namespace PathStatus
