#pragma once

#include <QString>

class FolderHandle;

// The local change test: true when the copy in the backup (file2) is current for the source (file1).
// Equal modification times (to the nanosecond) mean unchanged without looking at the sizes. Times more than
// a minute apart mean changed, except a shift of exactly one hour (daylight saving time on filesystems that
// keep local time). Times apart by at most a minute (a destination that keeps coarser times, such as FAT's
// two seconds) mean unchanged when the sizes are equal. Any error, a missing copy included, means changed; a
// symbolic link at the copy's place is no copy.
// compareZippedFile: the copy is a zip archive whose first entry's uncompressed size is compared.
bool localFileIsEqual(const QString& file1, const QString& file2, bool compareZippedFile);
// The same for a source and its copy named within their open folders; copyPath names the copy for the zip
// branch.
bool localFileIsEqual(const FolderHandle& sourceFolder, const QByteArray& sourceName, const FolderHandle& copyFolder,
                      const QByteArray& copyName, const QString& copyPath, bool compareZippedFile);

// The change test of a symbolic link and its copy: unchanged when the copy is a symbolic link with the
// same target text. Neither link is followed.
bool isCurrentLinkCopy(const QString& link, const QString& copy);
