#include "engine/ChangeDetection.h"

#include "engine/ZipComponent.h"
#include "platform/FolderHandle.h"
#include "platform/LinkCopy.h"
#include "platform/PathStatus.h"
#include "util/QvError.h"

#include <QStringList>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 NsPerSecond = 1000000000;

// A source named by the user may be a symbolic link to the file; a copy must be the file itself (a link at its
// place is no copy).
bool statSource(const QString& path, struct stat& st)
{
    return PathStatus::regularFileStatus(path, PathStatus::Links::Follow, st);
}

bool statCopy(const QString& path, struct stat& st)
{
    return PathStatus::regularFileStatus(path, PathStatus::Links::NoFollow, st);
}

bool statFile(const FolderHandle& folder, const QByteArray& name, struct stat& st)
{
    return folder.statEntry(name, st) && S_ISREG(st.st_mode);
}

// The uncompressed size of a packed copy's first entry; -1 when the archive cannot be read.
qint64 packedSize(const QString& archive)
{
    try {
        ZipComponent zip;
        zip.open(archive);
        return zip.entryCount() >= 1 ? zip.entrySize(1) : -1;
    } catch (const QvError&) {
        return -1;
    }
}

qint64 modifiedNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * NsPerSecond + st.st_mtim.tv_nsec;
}

qint64 sizeOf(const struct stat& st, const QString& path, bool zipped)
{
    return zipped ? packedSize(path) : qint64(st.st_size);
}

// The test on the status of both files.
bool isCurrentCopy(const struct stat& source, const struct stat& copy, const QString& copyPath, bool zipped,
                   const CopyTimes& times)
{
    const qint64 sourceNs = modifiedNs(source);
    const qint64 copyNs = modifiedNs(copy);
    if (sourceNs == copyNs)
        return true;
    const qint64 difference = std::llabs(sourceNs - copyNs);
    const bool keptAsFarAsItCan = times.unitNs > 1 && copyNs == sourceNs - sourceNs % times.unitNs;
    const bool withinTolerance = difference <= times.toleranceNs;
    const bool daylightSavingShift = times.localTime && std::llabs(difference - 3600 * NsPerSecond) <= times.toleranceNs;
    if (!keptAsFarAsItCan && !withinTolerance && !daylightSavingShift)
        return false;
    return source.st_size == sizeOf(copy, copyPath, zipped);
}
} // namespace

CopyTimes CopyTimes::ofFileSystem(const QString& fsType)
{
    // FAT keeps local time in steps of two seconds (exFAT's finer steps are not kept by every writer);
    // "fuseblk" is how the user-space drivers of exFAT and NTFS mount.
    static const QStringList fatFamily = {u"vfat"_s,  u"msdos"_s,      u"umsdos"_s,       u"fat"_s,
                                          u"exfat"_s, u"fuse.exfat"_s, u"fuse.fusefat"_s, u"fuseblk"_s};
    static const QStringList wholeSeconds = {u"ext2"_s, u"ext3"_s, u"reiserfs"_s, u"hfs"_s, u"hfsplus"_s,
                                             u"fuse.sshfs"_s, u"sshfs"_s, u"davfs"_s, u"fuse.davfs"_s};
    static const QStringList hundredNs = {u"ntfs"_s, u"ntfs3"_s, u"cifs"_s, u"smb3"_s, u"smbfs"_s};
    if (fatFamily.contains(fsType))
        return {.unitNs = 1, .toleranceNs = 2 * NsPerSecond, .localTime = true};
    if (wholeSeconds.contains(fsType))
        return {.unitNs = NsPerSecond};
    if (hundredNs.contains(fsType))
        return {.unitNs = 100};
    return {};
}

bool localFileIsEqual(const QString& file1, const QString& file2, bool compareZippedFile, const CopyTimes& times)
{
    struct stat source {};
    struct stat copy {};
    return statSource(file1, source) && statCopy(file2, copy) &&
           isCurrentCopy(source, copy, file2, compareZippedFile, times);
}

bool localFileIsEqual(const FolderHandle& sourceFolder, const QByteArray& sourceName, const FolderHandle& copyFolder,
                      const QByteArray& copyName, const QString& copyPath, bool compareZippedFile,
                      const CopyTimes& times)
{
    struct stat source {};
    struct stat copy {};
    return statFile(sourceFolder, sourceName, source) && statFile(copyFolder, copyName, copy) &&
           isCurrentCopy(source, copy, copyPath, compareZippedFile, times);
}

bool isCurrentLinkCopy(const QString& link, const QString& copy)
{
    const std::optional<QByteArray> target = LinkCopy::target(link);
    const std::optional<QByteArray> copied = LinkCopy::target(copy);
    return target && copied && *target == *copied;
}
