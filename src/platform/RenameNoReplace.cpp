#include "platform/RenameNoReplace.h"

#include "platform/FaultInjection.h"
#include "platform/TrustedLinks.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

int renameRelative(int fromFolder, const QByteArray& source, int toFolder, const QByteArray& target)
{
    if (::renameat2(fromFolder, source.constData(), toFolder, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system does not know RENAME_NOREPLACE (some network and FUSE file systems): a hard link fails
    // atomically on an existing name, and the old name goes once the new one is in place.
    if (::linkat(fromFolder, source.constData(), toFolder, target.constData(), 0) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP)
            return errno;
        // No hard links either: test, then rename. Only this program writes the backup folder.
        if (::faccessat(toFolder, target.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        return ::renameat(fromFolder, source.constData(), toFolder, target.constData()) == 0 ? 0 : errno;
    }
    if (::unlinkat(fromFolder, source.constData(), 0) != 0) {
        const int err = errno;
        ::unlinkat(toFolder, target.constData(), 0);
        return err;
    }
    return 0;
}
} // namespace

int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (const int injected = FaultInjection::failure(FaultInjection::Point::Rename, from))
        return injected;
    const QByteArray folder = folderOf(source);
    if (folder != folderOf(target))
        return renameRelative(AT_FDCWD, source, AT_FDCWD, target);
    // A rename within one folder works on that folder, opened once: a folder that was replaced by a symbolic
    // link (not trusted, TrustedLinks) is not followed.
    const int fd = TrustedLinks::openFolder(folder, O_PATH);
    if (fd < 0)
        return errno;
    const int result = renameRelative(fd, nameOf(source), fd, nameOf(target));
    ::close(fd);
    return result;
}
