#pragma once

#include <QString>

#include <ctime>

struct stat;

// Times, permissions and extended attributes of files. Creation times cannot be set on Linux: only access
// and modification times travel, with nanoseconds. None of these throws; each answers whether it worked.
namespace FileMetadata {
struct Times {
    timespec access{};
    timespec modification{};
};

bool readTimes(const QString& path, Times& times);
bool setTimes(const QString& path, const Times& times);
bool setTimes(int fd, const Times& times);
// Gives dest the access and modification times of source.
bool copyTimes(const QString& source, const QString& dest);

// Read-only: the owner may not write.
bool isReadOnly(const QString& path);
// Lets the owner write again (the "normal" attribute). A symbolic link is left alone, never followed.
void makeWritable(const QString& path);

// Gives dest the owner and group of source (where permitted), its mode bits and its POSIX access ACL, and
// every other extended attribute except the archive stamp. Answers whether the mode or ACL was applied;
// owner, group and extended attributes are best effort.
bool copySecurity(const QString& source, const QString& dest);
// The same from an open source, whose status sourceStatus holds, to an open dest.
bool copySecurity(int sourceFd, const struct stat& sourceStatus, int destFd);
} // namespace FileMetadata
