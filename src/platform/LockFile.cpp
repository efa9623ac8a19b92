/*
 * Holds a lock file's exclusive flock on an open descriptor. lock creates the file and waits for
 * the lock, tryLockExisting takes only an existing lock that is free, and unlock releases and
 * closes the descriptor that either of them answered.
 */
#include "platform/LockFile.h"

#include "platform/ErrnoMap.h"
#include "platform/RetryInterrupted.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace LockFile {

int lock(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(path, errno);
    if (retryInterrupted([fd] { return ::flock(fd, LOCK_EX); }) != 0) {
        // errno is saved first because close may overwrite it before the error is built.
        const int err = errno;
        ::close(fd);
        throw ErrnoMap::systemErrorAt(path, err);
    }
    return fd;
}

int tryLockExisting(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = retryInterrupted([&] { return ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

void unlock(int fd)
{
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace LockFile
