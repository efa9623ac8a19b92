#include "platform/FileSystemSync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace FileSystemSync {

void syncFileSystemOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

} // namespace FileSystemSync
