/*
 * Answers the bytes available to an unprivileged caller as blocks available times fragment size,
 * and throws QvError when the path is empty or statvfs fails.
 */
#include "platform/FreeSpace.h"

#include "util/QvError.h"

#include <QFile>

#include <sys/statvfs.h>

double freeDiskSpace(const QString& path)
{
    struct statvfs vfs {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &vfs) != 0)
        throw QvError(QvErr::FreeSpaceUnknown, QStringLiteral("Error in GetFreeDiskSpace"));
    return double(vfs.f_bavail) * double(vfs.f_frsize);
}
