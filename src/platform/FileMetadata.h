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

// Gives a folder just created (open at destFd, still 0700) the owner and group of sourceFolder, its mode bits,
// its access and default ACLs and its other extended attributes. The owner keeps read, write and search
// rights, so that the run can fill the folder. When the owner or group cannot be taken (no root, a file system
// without owners) or the source cannot be looked at, the folder stays 0700 without ACLs: the source's other
// users are not known to be the same people there. Answers whether the source's security was taken in full.
bool copyFolderSecurity(const QString& sourceFolder, int destFd);
// The same from a source folder open at sourceFd.
bool copyFolderSecurity(int sourceFd, int destFd);
} // namespace FileMetadata
