#include "restore/CopyRestore.h"

#include "engine/HistorizedVersions.h"
#include "engine/PackedCopyMark.h"
#include "engine/ZipComponent.h"
#include "platform/ConfinedFolder.h"
#include "platform/Descriptor.h"
#include "platform/FileCopy.h"
#include "platform/FileMetadata.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <utility>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 CopyChunk = 8 << 20;
const QString ZipSuffix = u".zip"_s;

bool isHistorized(const QString& name)
{
    return isHistorizedCopyName(u'/' + name);
}

// Gives the new file the copy's times and security, then puts it at name. Without overwrite an entry at name
// stays and the new file is dropped ("File exists already!", 9816): the rename refuses to replace it, so that an
// entry made meanwhile is safe too.
void finish(ConfinedFolder::NewFile& file, int sourceFd, const struct stat& source, const QString& name, bool overwrite)
{
    FileMetadata::copySecurity(sourceFd, source, file.descriptor());
    FileMetadata::setTimes(file.descriptor(), FileMetadata::Times{source.st_atim, source.st_mtim});
    file.putInPlace(name, overwrite);
}

// Whether the zip open at fd, whose status is st, in the folder from, is the packed copy of the file called name that
// is to be unpacked: its one entry is named name + ".zip" or name itself (a ".zip" twin chosen for a plain name by
// date), or, copyName being a historized copy, name ends with the entry's name; and it carries the mark of packed
// copies, or their times while no plain copy of the entry's name lies beside it (PackedCopyMark). Restored without a
// date beside a plain copy of the name without ".zip", it is unpacked only when it is marked and not older than that
// copy (a later version of the same file): never an older content over a newer one. Otherwise the zip is restored
// as it is.
bool isPackedCopy(ZipComponent& zip, int fd, const struct stat& st, const ConfinedFolder& from, const QString& copyName,
                  const QString& name, bool dated)
{
    try {
        zip.open(u"/proc/self/fd/"_s + QString::number(fd));
    } catch (const QvError&) {
        return false; // no readable archive: a file like any other
    }
    const PackedCopyMark::Evidence evidence = PackedCopyMark::evidenceOf(zip, qint64(st.st_mtim.tv_sec));
    if (evidence == PackedCopyMark::Evidence::None)
        return false;
    const QString entry = zip.entryName(1);
    const bool packedName = PackedCopyMark::namesMatch(entry + ZipSuffix, name) ||
                            PackedCopyMark::namesMatch(entry, name) ||
                            (isHistorized(copyName) && !entry.isEmpty() && name.toLower().endsWith(entry.toLower()));
    if (!packedName)
        return false;
    const bool marked = evidence == PackedCopyMark::Evidence::Marked;
    struct stat plain {};
    if (!dated && name.endsWith(ZipSuffix, Qt::CaseInsensitive)) {
        const QString plainName = name.chopped(ZipSuffix.size());
        if (PackedCopyMark::holdsPlainCopy(from.path() + plainName) && from.status(plainName, plain))
            return marked && std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) >=
                                 std::pair(plain.st_mtim.tv_sec, plain.st_mtim.tv_nsec);
    }
    return marked || !PackedCopyMark::holdsPlainCopy(from.path() + entry.mid(entry.lastIndexOf(u'/') + 1));
}
} // namespace

void restoreCopy(const ConfinedFolder& from, const QString& copyName, const ConfinedFolder& to, const QString& password,
                 bool overwrite, const std::optional<QDateTime>& date, RestoredCopy& result)
{
    result = {false, copyName};
    QString& name = result.name;
    QString chosen = copyName;
    struct stat st {};
    if (!from.status(copyName, st))
        throw QvError(QvErr::NotFound, from.path() + copyName);
    if (date && !S_ISLNK(st.st_mode)) {
        if (isHistorized(copyName))
            return;
        const QString version = versionAtDate(from.path() + copyName, *date);
        if (version.isEmpty())
            return;
        chosen = version.mid(version.lastIndexOf(u'/') + 1);
        if (name.endsWith(ZipSuffix, Qt::CaseInsensitive) && !chosen.endsWith(ZipSuffix, Qt::CaseInsensitive))
            name.chop(ZipSuffix.size());
        if (!from.status(chosen, st))
            throw QvError(QvErr::NotFound, from.path() + chosen);
    }

    if (S_ISLNK(st.st_mode)) {
        if (date && QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec) > *date)
            return;
        to.placeLink(name, from.linkTarget(chosen), overwrite);
        result.restored = true;
        return;
    }

    const OwnedDescriptor source(from.openRegular(chosen, st));
    const int fd = source.get();
    if (chosen.endsWith(ZipSuffix, Qt::CaseInsensitive)) {
        ZipComponent zip;
        if (isPackedCopy(zip, fd, st, from, chosen, name, date.has_value())) {
            if (name.endsWith(ZipSuffix, Qt::CaseInsensitive))
                name.chop(ZipSuffix.size());
            ConfinedFolder::NewFile file(to);
            zip.readEntry(1, password, [&file](const char* data, qint64 size) {
                file.write(data, size);
                EventYield::yieldIfDue();
            });
            finish(file, fd, st, name, overwrite);
            result.restored = true;
            return;
        }
    }

    ConfinedFolder::NewFile file(to);
    FileCopy::copyContent(fd, file.descriptor(), qint64(st.st_size), FileCopy::isSparse(st), CopyChunk, name,
                          [](qint64, qint64) {
                              EventYield::yieldIfDue();
                              return true;
                          });
    finish(file, fd, st, name, overwrite);
    result.restored = true;
}

void finishRestoredFolder(const ConfinedFolder& from, const ConfinedFolder& made)
{
    const OwnedDescriptor source(from.openForListing());
    const OwnedDescriptor folder(made.openForListing());
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        return;
    FileMetadata::copyFolderSecurity(source.get(), folder.get());
    FileMetadata::setTimes(folder.get(), FileMetadata::Times{st.st_atim, st.st_mtim});
}
