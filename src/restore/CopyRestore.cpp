#include "restore/CopyRestore.h"

#include "engine/HistorizedVersions.h"
#include "engine/ZipComponent.h"
#include "platform/ConfinedFolder.h"
#include "platform/Descriptor.h"
#include "platform/FileCopy.h"
#include "platform/FileMetadata.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 CopyChunk = 8 << 20;
const QString ZipSuffix = u".zip"_s;

// Equal names, case ignored, a "?" in name standing for any character.
bool matchesName(const QString& candidate, const QString& name)
{
    if (candidate.size() != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i] != u'?' && candidate[i].toCaseFolded() != name[i].toCaseFolded())
            return false;
    return true;
}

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

// Whether the zip open at fd holds exactly the packed copy of the file called name: its one entry is named name
// + ".zip" or name itself (a ".zip" twin chosen for a plain name by date), or, copyName being a historized copy,
// name ends with the entry's name. Otherwise the zip is restored as it is.
bool isPackedCopy(ZipComponent& zip, int fd, const QString& copyName, const QString& name)
{
    try {
        zip.open(u"/proc/self/fd/"_s + QString::number(fd));
    } catch (const QvError&) {
        return false; // no readable archive: a file like any other
    }
    if (zip.entryCount() != 1)
        return false;
    const QString entry = zip.entryName(1);
    return matchesName(entry + ZipSuffix, name) || matchesName(entry, name) ||
           (isHistorized(copyName) && !entry.isEmpty() && name.toLower().endsWith(entry.toLower()));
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
        if (isPackedCopy(zip, fd, chosen, name)) {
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
