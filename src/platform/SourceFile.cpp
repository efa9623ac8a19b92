/*
 * Opens a copy source without following a final link or blocking, keeps its stat from that moment,
 * and builds comparable stamps from stat. changedSinceOpen restats the same descriptor, so a
 * write, a truncation or an unlink shows up as a different size, time or link count.
 */
#include "platform/SourceFile.h"

#include "platform/ErrnoMap.h"
#include "platform/RetryInterrupted.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SourceStamp stampOf(const struct stat& st)
{
    // Times are kept in nanoseconds so that two writes within the same second still give different
    // stamps.
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim), st.st_nlink > 0};
}

SourceStamp stampOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOf(st) : SourceStamp{};
}

int SourceFile::open(const QString& path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        retryInterrupted([&] { return ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP means a symbolic link now has the name; that throws instead of
        // being returned as an ordinary open error.
        if (errno == ELOOP)
            ErrnoMap::throwSystemError(ELOOP);
        return errno;
    }
    if (::fstat(fd, &m_status) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // O_NONBLOCK kept a FIFO from blocking the open; anything but a regular file is refused here.
    if (!S_ISREG(m_status.st_mode)) {
        ::close(fd);
        ErrnoMap::throwSystemError(EINVAL);
    }
    m_fd = fd;
    return 0;
}

bool SourceFile::changedSinceOpen() const
{
    struct stat now {};
    return ::fstat(m_fd, &now) != 0 || !(stampOf(now) == stampOf(m_status));
}

void SourceFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
