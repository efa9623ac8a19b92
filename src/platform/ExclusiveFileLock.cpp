/*
 * Holds per-user exclusive locks as flocks on 0600 files in the private folder. tryAcquire opens
 * or creates the lock file and tries a non-blocking flock. A held lock is owned by the move-only
 * object until its destructor closes the descriptor. identityKey and placeKey derive lock keys
 * from a file's device and inode or from a digest of its resolved path.
 */
#include "platform/ExclusiveFileLock.h"

#include "platform/ErrnoMap.h"
#include "platform/PathContainment.h"
#include "platform/PrivateFolder.h"
#include "platform/RetryInterrupted.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The source is left at -1, so its destructor closes nothing and the lock survives the move.
ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // ends the flock
}

QString ExclusiveFileLock::lockFilePath(const QString& key)
{
    return PrivateFolder::file(key + u".lock"_s);
}

std::optional<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString& key)
{
    const QString path = lockFilePath(key);
    // There is no O_EXCL, so an existing lock file is reused. O_NOFOLLOW makes a link in its place
    // fail, and that failure is thrown.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        ErrnoMap::throwSystemErrorAt(path, errno);
    // A lock is held per open file description: a second open, even in this process, does not get it.
    const int result = retryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
    if (result == 0)
        return ExclusiveFileLock(fd);
    // errno is saved before close, which could overwrite it.
    const int err = errno;
    ::close(fd);
    // Only a lock held elsewhere answers nothing. Any other flock failure is thrown.
    if (err == EWOULDBLOCK)
        return std::nullopt;
    ErrnoMap::throwSystemErrorAt(path, err);
}

QString ExclusiveFileLock::placeKey(const QString& kind, const QString& path)
{
    const QByteArray place = PathContainment::resolved(path).toUtf8();
    // The key is kind, "-" and 64 hex digits, so the key holds only characters that are allowed in
    // it.
    return kind + u'-' + QString::fromLatin1(QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> ExclusiveFileLock::identityKey(const QString& kind, const QString& path)
{
    struct stat st {};
    // stat follows links, so a link and its target give the same key.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return kind + u'-' + QString::number(st.st_dev) + u'-' + QString::number(st.st_ino);
}
