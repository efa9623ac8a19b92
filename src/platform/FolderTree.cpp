/*
 * Removes a folder tree depth first through descriptors opened relative to their parent without
 * following links, so each name is resolved inside a folder already open. removeEntry tells a
 * folder from anything else with fstatat; removeContent walks a folder with DirectoryReader,
 * recursing into subfolders and unlinking everything else. It keeps the first errno and goes on,
 * but stops at once with ECANCELED when goOn answers false. remove trims trailing slashes and also
 * counts a missing folder as success.
 */
#include "platform/FolderTree.h"

#include "platform/DirectoryReader.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int openFolderNoFollow(int parent, const char* name)
{
    // O_NOFOLLOW makes the open fail when the entry has become a symbolic link, so the removal
    // never descends into a link's target.
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

void keepFirst(int& failure, int error)
{
    if (failure == 0)
        failure = error;
}

// Removes everything in the open folder (which the reader takes over). Answers 0 or the errno of the first
// failure; ECANCELED when goOn stopped the removal.
int removeContent(int folder, const FolderTree::GoOn& goOn)
{
    // A failed openFolderNoFollow arrives here as -1, and its errno is answered.
    if (folder < 0)
        return errno;
    DirectoryReader reader(folder);
    // EIO stands in when the reader fails without setting errno.
    if (!reader.isOpen())
        return errno != 0 ? errno : EIO;
    int failure = 0;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (!goOn())
            return ECANCELED;
        const char* name = entry.rawName.constData();
        if (entry.kind == DirectoryReader::Kind::Folder) {
            const int inner = removeContent(openFolderNoFollow(reader.descriptor(), name), goOn);
            if (inner == ECANCELED)
                return ECANCELED;
            keepFirst(failure, inner);
            // A subfolder is removed only when its content went without error; otherwise it stays,
            // and the loop goes on with the next entry.
            if (inner == 0 && ::unlinkat(reader.descriptor(), name, AT_REMOVEDIR) != 0)
                keepFirst(failure, errno);
        } else if (::unlinkat(reader.descriptor(), name, 0) != 0) {
            keepFirst(failure, errno);
        }
    }
    return failure;
}
} // namespace

namespace FolderTree {

bool remove(const QString& folder, const GoOn& goOn)
{
    QByteArray base = QFile::encodeName(folder);
    // Trailing slashes go, "/a/b//" becoming "/a/b", so that a link in the folder's place is
    // looked at as a link and not resolved through; "/" stays as it is.
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    const int result = removeEntry(AT_FDCWD, base, goOn);
    return result == 0 || result == ENOENT;
}

int removeEntry(int parent, const QByteArray& name, const GoOn& goOn)
{
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name.constData(), 0) == 0 ? 0 : errno;
    const int content = removeContent(openFolderNoFollow(parent, name.constData()), goOn);
    if (content != 0)
        return content;
    // A folder that vanished meanwhile counts as removed.
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

} // namespace FolderTree
