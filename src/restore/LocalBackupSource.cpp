/*
 * Reads a backup stored in a plain or mounted folder. Each call opens the location afresh and
 * walks down the relative path one folder at a time. A listing splits the entries into folders and
 * files, sorts each by name with case ignored, and puts the folders first.
 */
#include "restore/LocalBackupSource.h"

#include "platform/DirectoryReader.h"

#include <QStringList>
#include <algorithm>

LocalBackupSource::LocalBackupSource(const QString& location) : m_location(location)
{
    // The trailing slash lets pathOf join by plain concatenation: "/backup" + "docs/a.txt" gives
    // "/backup/docs/a.txt".
    if (!m_location.endsWith(u'/'))
        m_location += u'/';
}

ConfinedFolder LocalBackupSource::open(const QString& relativeFolder)
{
    ConfinedFolder folder = ConfinedFolder::open(m_location, false);
    for (const QString& part : relativeFolder.split(u'/', Qt::SkipEmptyParts))
        folder = folder.folder(part, false);
    return folder;
}

std::vector<BackupSource::Entry> LocalBackupSource::list(const QString& relativeFolder)
{
    const ConfinedFolder folder = open(relativeFolder);
    DirectoryReader reader(folder.openForListing());
    std::vector<Entry> folders;
    std::vector<Entry> files;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        // A name that is no valid UTF-8 cannot be named back to the file system; FIFOs and devices hold no copy.
        if (entry.name.isEmpty() || entry.kind == DirectoryReader::Kind::Special)
            continue;
        if (entry.kind == DirectoryReader::Kind::Folder)
            folders.push_back({entry.name, EntryKind::Folder});
        else
            files.push_back({entry.name, EntryKind::File});
    }
    const auto byName = [](const Entry& a, const Entry& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The files are appended behind the sorted folders, which gives the order that
    // BackupSource::list promises.
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

QString LocalBackupSource::pathOf(const QString& relative) const
{
    return m_location + relative;
}
