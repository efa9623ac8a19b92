#include "platform/RenameNoReplace.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system does not know RENAME_NOREPLACE (some network and FUSE file systems): a hard link fails
    // atomically on an existing name, and the old name goes once the new one is in place.
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP)
            return errno;
        // No hard links either: test, then rename. Only this program writes the backup folder.
        if (::faccessat(AT_FDCWD, target.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
    }
    if (::unlink(source.constData()) != 0) {
        const int err = errno;
        ::unlink(target.constData());
        return err;
    }
    return 0;
}
