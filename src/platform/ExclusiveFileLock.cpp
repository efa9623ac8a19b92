#include "platform/ExclusiveFileLock.h"

#include "platform/ErrnoMap.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// $XDG_RUNTIME_DIR, else "<temporary folder>/qvsafe-<uid>", made private to the user.
QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    const QString folder = QDir::tempPath() + u"/qvsafe-"_s + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw ErrnoMap::systemErrorAt(folder, errno);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        throw ErrnoMap::systemErrorAt(folder, errno);
    // Somebody else's folder, or one that others may write into, could hand us a lock file of theirs.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw ErrnoMap::systemErrorAt(folder, EACCES);
    return folder;
}
} // namespace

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
    return privateRuntimeFolder() + u"/qvsafe-"_s + key + u".lock"_s;
}

std::optional<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString& key)
{
    const QString path = lockFilePath(key);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(path, errno);
    // A lock is held per open file description: a second open, even in this process, does not get it.
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return ExclusiveFileLock(fd);
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
        return std::nullopt;
    throw ErrnoMap::systemErrorAt(path, err);
}

std::optional<QString> ExclusiveFileLock::identityKey(const QString& kind, const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return kind + u'-' + QString::number(st.st_dev) + u'-' + QString::number(st.st_ino);
}
