/*
 * Finds the moved-away copy in dest's folder by matching inode and device without following links.
 * It renames the first match back to dest without replacing anything.
 */
#include "platform/MovedCopy.h"

#include "platform/DirectoryReader.h"
#include "platform/PathStatus.h"
#include "platform/RenameNoReplace.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

void putBackMovedCopy(const QString& dest, const struct stat& old)
{
    if (PathStatus::exists(dest))
        return;
    // The folder keeps its trailing '/' so that an entry name can be appended to it.
    const QString folder = dest.left(dest.lastIndexOf(u'/') + 1);
    DirectoryReader reader(folder);
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        struct stat st {};
        if (::fstatat(reader.descriptor(), entry.rawName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_ino == old.st_ino && st.st_dev == old.st_dev) {
            renameNoReplace(folder + QFile::decodeName(entry.rawName), dest);
            return;
        }
    }
}
