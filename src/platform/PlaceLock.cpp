#include "platform/PlaceLock.h"

#include "platform/ErrnoMap.h"
#include "platform/PrivateFolder.h"
#include "platform/RetryInterrupted.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
using Identity = std::pair<quint64, quint64>; // device, inode

// The objects this process holds an exclusive lock on, through their own descriptor.
std::mutex heldMutex;
std::multiset<Identity> heldExclusively;

void noteHeld(const Identity& identity, bool held)
{
    const std::lock_guard guard(heldMutex);
    if (held) {
        heldExclusively.insert(identity);
    } else if (const auto it = heldExclusively.find(identity); it != heldExclusively.end()) {
        heldExclusively.erase(it);
    }
}

int operationOf(PlaceLock::Mode mode)
{
    return (mode == PlaceLock::Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
}

// A file system that keeps no flock of its own on such a descriptor: network shares turn flock into record locks,
// which take an exclusive lock only on a descriptor open for writing (while a shared one would be taken); some
// refuse it outright. Both kinds of lock of one object then go to the stand-in, so that they still meet.
bool refusesFlock(int fd)
{
    constexpr long nfs = 0x6969, smb = 0x517B, cifs = 0xFF534D42, smb2 = 0xFE534D42;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const long type = long(fs.f_type);
    return type == nfs || type == smb || type == cifs || type == smb2;
}

bool isRefusal(int error)
{
    return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// The lock file that stands for an object where its file system refuses the lock.
int openStandIn(const Identity& identity)
{
    const QString name =
        u"place-"_s + QString::number(identity.first) + u'-' + QString::number(identity.second) + u".lock"_s;
    const int fd = PrivateFolder::open(name, O_RDWR | O_CREAT);
    if (fd < 0)
        ErrnoMap::throwSystemErrorAt(PrivateFolder::file(name), errno);
    return fd;
}
} // namespace

PlaceLock::PlaceLock(int fd, Mode mode, quint64 device, quint64 inode)
    : m_fd(fd), m_mode(mode), m_device(device), m_inode(inode)
{
}

PlaceLock::PlaceLock(PlaceLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_mode(other.m_mode), m_device(other.m_device), m_inode(other.m_inode),
      m_onObject(other.m_onObject)
{
}

PlaceLock& PlaceLock::operator=(PlaceLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_mode = other.m_mode;
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_onObject = other.m_onObject;
    }
    return *this;
}

PlaceLock::~PlaceLock()
{
    release();
}

void PlaceLock::release()
{
    if (m_fd < 0)
        return;
    if (m_onObject && m_mode == Mode::Exclusive)
        noteHeld({m_device, m_inode}, false);
    ::close(std::exchange(m_fd, -1)); // ends the flock
}

std::optional<PlaceLock> PlaceLock::tryAcquire(const QString& path, Mode mode)
{
    const QByteArray name = QFile::encodeName(path);
    // Only files and folders are opened: opening a device can act on it (a tape rewinds when it is closed).
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        ErrnoMap::throwSystemErrorAt(path, errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        ErrnoMap::throwSystemErrorAt(path, EINVAL);
    int fd = retryInterrupted(
        [&] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        ErrnoMap::throwSystemErrorAt(path, errno);
    if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        ::close(fd);
        ErrnoMap::throwSystemErrorAt(path, EINVAL);
    }
    const Identity identity{quint64(st.st_dev), quint64(st.st_ino)};
    bool onObject = !refusesFlock(fd);
    int result = onObject ? retryInterrupted([&] { return ::flock(fd, operationOf(mode)); }) : -1;
    if (!onObject || (result != 0 && isRefusal(errno))) {
        ::close(fd);
        fd = openStandIn(identity);
        onObject = false;
        result = retryInterrupted([&] { return ::flock(fd, operationOf(mode)); });
    }
    if (result != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return std::nullopt;
        ErrnoMap::throwSystemErrorAt(path, err);
    }
    PlaceLock lock(fd, mode, identity.first, identity.second);
    lock.m_onObject = onObject;
    if (onObject && mode == Mode::Exclusive)
        noteHeld(identity, true);
    return lock;
}

bool PlaceLock::tryChange(Mode mode)
{
    if (m_fd < 0 || mode == m_mode)
        return m_fd >= 0;
    const Identity identity{m_device, m_inode};
    if (m_onObject && m_mode == Mode::Exclusive)
        noteHeld(identity, false);
    const Mode old = m_mode;
    // A change is no atomic step: the old lock goes first, and may be taken by another process meanwhile.
    if (retryInterrupted([&] { return ::flock(m_fd, operationOf(mode)); }) == 0) {
        m_mode = mode;
    } else if (retryInterrupted([&] { return ::flock(m_fd, operationOf(old)); }) != 0) {
        ::close(std::exchange(m_fd, -1));
        return false;
    }
    if (m_onObject && m_mode == Mode::Exclusive)
        noteHeld(identity, true);
    return m_mode == mode;
}

bool PlaceLock::isHeldExclusivelyHere(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    const std::lock_guard guard(heldMutex);
    return heldExclusively.contains({quint64(st.st_dev), quint64(st.st_ino)});
}
