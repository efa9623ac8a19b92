/*
 * Walks a backup held as a ConfinedFolder, one level at a time and without following links.
 * entriesOf lists one level, walk goes depth first through those listings, and withFolder reaches
 * a folder by descending name by name from the top. Every entry is identified by its path relative
 * to the top, joined with "/".
 */
#include "cleanup/DeletedFilesWalk.h"

#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"

#include <QStringList>

namespace BackupWalk {

namespace {
QString joined(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

bool walkFolder(const ConfinedFolder& top, const QString& relative, const Visitor& visit, const GoOn& goOn)
{
    // The level is listed completely before any entry is visited. A folder is walked as soon as
    // visit answers true for it, before its later siblings.
    for (const Entry& entry : entriesOf(top, relative)) {
        // goOn is asked before each entry. A false answer returns false through every level of the
        // recursion, so the whole walk ends.
        if (goOn && !goOn())
            return false;
        if (visit(entry) && entry.kind == Kind::Folder && !walkFolder(top, entry.path, visit, goOn))
            return false;
    }
    return true;
}
} // namespace

std::vector<Entry> entriesOf(const ConfinedFolder& top, const QString& relative)
{
    std::vector<Entry> folders;
    std::vector<Entry> files;
    withFolder(top, relative, [&](const ConfinedFolder& folder) {
        DirectoryReader reader(folder.openForListing());
        if (!reader.isOpen())
            throw ErrnoMap::systemErrorAt(folder.path(), reader.openError());
        DirectoryReader::Entry entry;
        while (reader.next(entry)) {
            // Entries with an empty decoded name are skipped, so they are never visited or
            // deleted.
            if (entry.name.isEmpty())
                continue;
            const QString path = joined(relative, entry.name);
            if (entry.kind == DirectoryReader::Kind::Folder)
                folders.push_back({entry.name, path, Kind::Folder});
            else if (entry.kind == DirectoryReader::Kind::File || entry.kind == DirectoryReader::Kind::SymLink)
                files.push_back({entry.name, path, Kind::File});
        }
    });
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

bool walk(const ConfinedFolder& top, const Visitor& visit, const GoOn& goOn)
{
    return walkFolder(top, QString(), visit, goOn);
}

void withFolder(const ConfinedFolder& top, const QString& relative,
                const std::function<void(const ConfinedFolder&)>& use)
{
    if (relative.isEmpty()) {
        use(top);
        return;
    }
    const QStringList names = relative.split(u'/');
    // Each level is opened through the folder before it, so a link at any level stops the descent
    // with a throw.
    ConfinedFolder folder = top.folder(names.first(), false);
    for (qsizetype n = 1; n < names.size(); ++n)
        folder = folder.folder(names[n], false);
    use(folder);
}

std::pair<QString, QString> splitParent(const QString& relative)
{
    const qsizetype slash = relative.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), relative};
    return {relative.left(slash), relative.mid(slash + 1)};
}

} // namespace BackupWalk
