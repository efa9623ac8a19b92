#include "platform/FileLocks.h"

#include "platform/PlaceLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool isOpenFileLocked(int fd)
{
    // Would a shared lock over the whole file conflict with a lock someone else holds?
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    // The program's own lock on a file it runs (a job file inside a source) is no writer's.
    if (PlaceLock::isHeldExclusivelyHere(fd))
        return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

bool isFileLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool locked = isOpenFileLocked(fd);
    ::close(fd);
    return locked;
}
