/*
 * Reads one folder with DirectoryReader and puts its entries into folders and files by kind,
 * leaving out other kinds and empty names; then both lists are sorted. A folder that cannot be
 * opened throws the mapped system error before any list is built.
 */
#include "windows/SourceFolderListing.h"

#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"

#include <algorithm>

namespace {
void sortByName(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Names that are equal apart from case fall back to a case-sensitive comparison, so
        // "Readme" and "README" always come in the same order.
        return order != 0 ? order < 0 : a < b;
    });
}
} // namespace

SourceFolderListing SourceFolderListing::read(const QString& folder)
{
    DirectoryReader reader(folder);
    if (!reader.isOpen())
        ErrnoMap::throwSystemError(reader.openError());
    SourceFolderListing listing;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (entry.name.isEmpty())
            continue;
        if (entry.kind == DirectoryReader::Kind::Folder)
            listing.folders.append(entry.name);
        else if (entry.kind == DirectoryReader::Kind::File)
            listing.files.append(entry.name);
    }
    sortByName(listing.folders);
    sortByName(listing.files);
    return listing;
}
