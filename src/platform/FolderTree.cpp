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
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Removes everything in the open folder (which the reader takes over); stopped is set when goOn stopped it.
bool removeContent(int folder, const FolderTree::GoOn& goOn, bool& stopped)
{
    DirectoryReader reader(folder);
    if (!reader.isOpen())
        return false;
    bool ok = true;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (!goOn()) {
            stopped = true;
            return false;
        }
        const char* name = entry.rawName.constData();
        if (entry.kind == DirectoryReader::Kind::Folder) {
            if (!removeContent(openFolderNoFollow(reader.descriptor(), name), goOn, stopped) ||
                ::unlinkat(reader.descriptor(), name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(reader.descriptor(), name, 0) != 0) {
            ok = false;
        }
    }
    return ok;
}
} // namespace

namespace FolderTree {

bool remove(const QString& folder, const GoOn& goOn)
{
    QByteArray base = QFile::encodeName(folder);
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    const int fd = openFolderNoFollow(AT_FDCWD, base.constData());
    if (fd < 0) {
        struct stat st {};
        if (errno == ENOENT)
            return true; // nothing to remove
        return ::lstat(base.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(base.constData()) == 0;
    }
    bool stopped = false;
    bool ok = removeContent(fd, goOn, stopped);
    if (stopped)
        return false;
    if (::rmdir(base.constData()) != 0 && errno != ENOENT)
        ok = false;
    return ok;
}

} // namespace FolderTree
