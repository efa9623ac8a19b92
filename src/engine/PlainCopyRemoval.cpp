/*
 * Removes plain copies from a backup once their encrypted ".zip" twins exist. holdsPlainCopies
 * walks the folder and stops at the first non-".zip" file. request and requested keep a per-item
 * flag in the settings, named by valueName. removeCoveredPlainCopies clears that flag, then
 * removeIn lists each confined folder once, removes the covered plain copies and descends into
 * sub-folders.
 */
#include "engine/PlainCopyRemoval.h"

#include "engine/AppContext.h"
#include "platform/ConfinedFolder.h"
#include "platform/DirectoryReader.h"
#include "store/JobItems.h"
#include "store/Registry.h"
#include "util/QvError.h"

#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
const QString Zip = u".zip"_s;

// The settings value of an item: its destination and its source, as entered.
QString valueName(const JobItem& item)
{
    // Example: backupTo "/mnt/b" and backupFrom "/home/u" give "/mnt/b|/home/u", so items
    // differing in either part keep separate flags.
    return item.backupTo + u'|' + item.backupFrom;
}

// The test ignores case, so "A.ZIP" is not plain, while "a.zip.txt" is.
bool isPlainName(const QString& name)
{
    return !name.endsWith(Zip, Qt::CaseInsensitive);
}

bool findPlain(DirectoryReader& reader, const QString& folder, bool subfolders)
{
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (entry.kind == DirectoryReader::Kind::File && isPlainName(entry.name))
            return true;
        if (subfolders && entry.kind == DirectoryReader::Kind::Folder) {
            DirectoryReader inner(folder + entry.name + u'/');
            if (findPlain(inner, folder + entry.name + u'/', true))
                return true;
        }
    }
    return false;
}

// Whether the plain copy (its status) is the copy of sourceFile: same size and modification time. A plain
// copy of the same name from another source (two items sharing a folder) stays.
bool isCopyOf(const struct stat& copy, const QString& sourceFile)
{
    // Only whole seconds of the modification time are compared.
    const QFileInfo source(sourceFile);
    return source.isFile() && source.size() == copy.st_size &&
           source.lastModified().toSecsSinceEpoch() == copy.st_mtim.tv_sec;
}

qint64 removeIn(const ConfinedFolder& folder, const QString& sourceFolder, bool subfolders)
{
    QSet<QString> files;
    QStringList folders;
    // The whole listing is collected first, so files.contains can find each ".zip" twin.
    DirectoryReader reader(folder.openForListing());
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (entry.kind == DirectoryReader::Kind::File)
            files.insert(entry.name);
        else if (entry.kind == DirectoryReader::Kind::Folder)
            folders << entry.name;
    }
    qint64 removed = 0;
    for (const QString& name : std::as_const(files)) {
        struct stat twin {};
        struct stat copy {};
        // The tests stop at the first false one. The twin must be listed and be a regular file by
        // its status here, and the copy must match its source file. Only a removeFile result of 0
        // is counted.
        if (isPlainName(name) && files.contains(name + Zip) && folder.status(name + Zip, twin) &&
            S_ISREG(twin.st_mode) && folder.status(name, copy) && isCopyOf(copy, sourceFolder + name) &&
            folder.removeFile(name) == 0)
            ++removed;
    }
    if (subfolders) {
        for (const QString& name : std::as_const(folders)) {
            try {
                // The source path follows the sub-folder too, so "a/b.txt" in the backup is
                // compared with sourceFolder + "a/b.txt".
                removed += removeIn(folder.folder(name, false), sourceFolder + name + u'/', true);
            } catch (const QvError&) {
                // a folder replaced by a link or gone meanwhile is left alone
            }
        }
    }
    return removed;
}
} // namespace

namespace PlainCopyRemoval {

bool holdsPlainCopies(const QString& folder, bool subfolders)
{
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    DirectoryReader reader(base);
    return findPlain(reader, base, subfolders);
}

void request(AppContext& ctx, const JobItem& item)
{
    ctx.registry.setDwordValue(ctx.registry.settingsRoot(), RegKeys::PlainCopiesToRemove, valueName(item), 1);
}

bool requested(AppContext& ctx, const JobItem& item)
{
    return ctx.registry.dwordValue(ctx.registry.settingsRoot(), RegKeys::PlainCopiesToRemove, valueName(item), 0) == 1;
}

qint64 removeCoveredPlainCopies(AppContext& ctx, const JobItem& item, const QString& sourceFolder,
                                const QString& folder)
{
    // The request is dropped first, so it is forgotten even when the folder cannot be opened and 0
    // is answered.
    ctx.registry.deleteValue(ctx.registry.settingsRoot(), RegKeys::PlainCopiesToRemove, valueName(item));
    try {
        // Without the "/", "/home/u" + "x.txt" would give "/home/ux.txt".
        const QString source = sourceFolder.endsWith(u'/') ? sourceFolder : sourceFolder + u'/';
        return removeIn(ConfinedFolder::open(folder, false), source, item.includeSubFolders);
    } catch (const QvError&) {
        return 0; // the folder is not there (nothing was copied)
    }
}

} // namespace PlainCopyRemoval
