#pragma once

#include <QString>
#include <QStringList>

// The sub-folders and files of one source folder, as the item editor's tree shows them: each list sorted by
// name without regard to case; symbolic links, special files and names that are not UTF-8 are left out, as
// the backup leaves them out.
struct SourceFolderListing {
    QStringList folders;
    QStringList files;

    // Throws QvError (the system's error, mapped) when the folder cannot be read.
    static SourceFolderListing read(const QString& folder);
};
