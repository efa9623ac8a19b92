#pragma once

#include <QString>

class FolderHandle;

// How the file system of a destination keeps modification times, for the change test. Read once per item from
// the type of the file system that holds its destination.
struct CopyTimes {
    qint64 unitNs = 1;      // the finest step it keeps (1 s on ext3, 100 ns on NTFS and SMB)
    qint64 toleranceNs = 0; // how far it moves a time when it stores it (FAT's two seconds)
    bool localTime = false; // keeps local time (FAT): a daylight-saving change shifts every copy by one hour

    // The rule of a file-system type as the mount table names it ("ext4", "vfat", "fuseblk"); an unknown type
    // keeps times to the nanosecond.
    static CopyTimes ofFileSystem(const QString& fsType);
};

// The local change test: true when the copy in the backup (file2) is current for the source (file1).
// Times equal to the nanosecond mean unchanged without looking at the sizes; so does a copy's time that is the
// source's cut to the step the destination keeps, when the sizes are equal too. Only a destination that moves
// times when it stores them (FAT) takes times within its tolerance, or a shift of one hour where it keeps local
// time, for unchanged, and then only with equal sizes. Any other difference means changed, whatever the
// sizes. Any error, a missing copy included, means changed; a symbolic link at the copy's place is no copy.
// compareZippedFile: the copy is a zip archive whose first entry's uncompressed size is compared.
bool localFileIsEqual(const QString& file1, const QString& file2, bool compareZippedFile, const CopyTimes& times);
// The same for a source and its copy named within their open folders; copyPath names the copy for the zip
// branch.
bool localFileIsEqual(const FolderHandle& sourceFolder, const QByteArray& sourceName, const FolderHandle& copyFolder,
                      const QByteArray& copyName, const QString& copyPath, bool compareZippedFile,
                      const CopyTimes& times);

// The change test of a symbolic link and its copy: unchanged when the copy is a symbolic link with the
// same target text. Neither link is followed.
bool isCurrentLinkCopy(const QString& link, const QString& copy);
