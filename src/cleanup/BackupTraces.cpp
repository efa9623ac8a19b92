/*
 * Decides whether a folder bears traces that only a backup run leaves: first by cheap tests on its
 * path and on the folder above it, then by listing the folder and its sub-folders through
 * ConfinedFolder until the first trace is found. The path tests come first because they need no
 * listing at all.
 */
#include "cleanup/BackupTraces.h"

#include "engine/DrivePath.h"
#include "engine/HistorizedVersions.h"
#include "engine/PathVariables.h"
#include "platform/ConfinedFolder.h"
#include "platform/DirectoryReader.h"
#include "platform/PartFile.h"
#include "util/QvError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// A version the run made: renamed with the stamp of the copy's own time, which it keeps.
bool isMadeVersion(const ConfinedFolder& folder, const QString& name)
{
    // Only a regular file counts, and only if its name is a historized copy name that contains "_"
    // plus the stamp of its own modification time, to the second. A copy whose time was changed
    // after the run no longer matches.
    struct stat st {};
    if (!isHistorizedCopyName(u'/' + name) || !folder.status(name, st) || !S_ISREG(st.st_mode))
        return false;
    return name.contains(u'_' + historizedStamp(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec)));
}

bool searchBelow(const ConfinedFolder& folder)
{
    // The whole level is read before any descent, so a trace at this level ends the search before
    // a sub-folder is opened. Counter and part files are compared on the raw name. Folders with an
    // empty decoded name are never entered.
    DirectoryReader reader(folder.openForListing());
    QStringList subfolders;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (entry.rawName == CounterFileName || PartFile::isPartFileName(entry.rawName))
            return true;
        if (entry.kind == DirectoryReader::Kind::Folder) {
            if (entry.name == DrivePath::RootFolder)
                return true;
            if (!entry.name.isEmpty())
                subfolders << entry.name;
        } else if (entry.kind == DirectoryReader::Kind::File && isMadeVersion(folder, entry.name)) {
            return true;
        }
    }
    for (const QString& name : std::as_const(subfolders)) {
        // A sub-folder that throws, because it is unreadable or no longer a folder, counts as
        // holding no trace; its siblings are still searched.
        try {
            if (searchBelow(folder.folder(name, false)))
                return true;
        } catch (const QvError&) {
            // a folder that cannot be entered shows nothing
        }
    }
    return false;
}
} // namespace

bool holdsBackupTraces(const ConfinedFolder& folder)
{
    const QString path = folder.path();
    if (path.contains(u'/' + DrivePath::RootFolder + u'/'))
        return true;
    // path() ends with "/", so the first QFileInfo only drops that slash and the second gives the
    // folder above. For example, "/b/gen3/" becomes "/b/gen3" and then "/b", where the counter of
    // numbered generations lies.
    const QString parent = QFileInfo(QFileInfo(path).path()).path();
    if (QFileInfo(parent + u'/' + QFile::decodeName(CounterFileName)).isFile())
        return true;
    return searchBelow(folder);
}
