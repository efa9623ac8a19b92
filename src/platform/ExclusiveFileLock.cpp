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
// A folder of this user that nobody else may write into: nobody else can place or replace a lock file in it.
bool isPrivateFolder(const QString& folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// $XDG_RUNTIME_DIR when it is private to the user (one inherited from another user is not), else
// "<temporary folder>/qvsafe-<uid>", made for the user alone.
QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QString temporary = QDir::tempPath(); // empty when $TMPDIR names no folder
    if (temporary.isEmpty())
        throw ErrnoMap::systemErrorAt(qEnvironmentVariable("TMPDIR"), ENOENT);
    const QString folder = temporary + u"/qvsafe-"_s + QString::number(::getuid());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw ErrnoMap::systemErrorAt(folder, errno);
    if (!isPrivateFolder(folder))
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
