/*
 * Opens the folder at path and flushes its whole file system with syncfs; an injected fault can
 * answer an error before anything is opened.
 */
#include "platform/FileSystemSync.h"

#include "platform/FaultInjection.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace FileSystemSync {

int syncFileSystemOf(const QString& path)
{
    // A nonzero injected error is returned as the sync's own.
    if (const int injected = FaultInjection::failure(FaultInjection::Point::SyncFileSystem, path))
        return injected;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace FileSystemSync
