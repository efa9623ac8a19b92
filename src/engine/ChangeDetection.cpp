#include "engine/ChangeDetection.h"

#include "engine/ZipComponent.h"
#include "platform/FolderHandle.h"
#include "platform/LinkCopy.h"
#include "platform/PathStatus.h"
#include "util/QvError.h"


#include <cstdlib>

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

// The test on the status of both files.
bool isCurrentCopy(const struct stat& source, const struct stat& copy, const QString& copyPath, bool zipped)
{
    const qint64 difference = std::llabs(modifiedNs(source) - modifiedNs(copy));
    if (difference == 0)
        return true;
    // One minute as the single-precision day fraction 1/1440 (a hair above 60 s).
    const double oneMinuteSeconds = double(float(1.0 / 1440.0)) * 86400.0;
    if (double(difference) / NsPerSecond > oneMinuteSeconds)
        return difference / NsPerSecond == 3600;
    if (zipped)
        return source.st_size == packedSize(copyPath);
    return source.st_size == copy.st_size;
}
} // namespace

bool localFileIsEqual(const QString& file1, const QString& file2, bool compareZippedFile)
{
    struct stat source {};
    struct stat copy {};
    return statSource(file1, source) && statCopy(file2, copy) && isCurrentCopy(source, copy, file2, compareZippedFile);
}

bool localFileIsEqual(const FolderHandle& sourceFolder, const QByteArray& sourceName, const FolderHandle& copyFolder,
                      const QByteArray& copyName, const QString& copyPath, bool compareZippedFile)
{
    struct stat source {};
    struct stat copy {};
    return statFile(sourceFolder, sourceName, source) && statFile(copyFolder, copyName, copy) &&
           isCurrentCopy(source, copy, copyPath, compareZippedFile);
}

bool isCurrentLinkCopy(const QString& link, const QString& copy)
{
    const std::optional<QByteArray> target = LinkCopy::target(link);
    const std::optional<QByteArray> copied = LinkCopy::target(copy);
    return target && copied && *target == *copied;
}
