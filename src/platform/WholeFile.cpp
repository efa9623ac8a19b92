#include "platform/WholeFile.h"

#include "platform/ErrnoMap.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the result (close can report a failed delayed write, as on NFS).
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

int openRetrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void writeAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoMap::systemError(errno);
        }
        data += written;
        left -= written;
    }
}

// A new file beside target, created with mode 0666 less the umask, as an ordinary new file would be.
std::pair<QByteArray, int> createSibling(const QByteArray& target)
{
    auto created = WholeFile::createUnique(target + ".tmp");
    if (created.second < 0)
        throw ErrnoMap::systemError(errno);
    return created;
}

void syncFolder(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) { // the rename is done; a folder that cannot be synced only weakens durability
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

namespace WholeFile {

ReadResult readRegular(const QString& path, qint64 maxBytes, Links links)
{
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    Descriptor fd(openRetrying(QFile::encodeName(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | noFollow));
    if (fd.get() < 0) {
        if (errno == ELOOP && links == Links::Refuse)
            return {ReadOutcome::NotRegular, {}};
        throw ErrnoMap::systemError(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw ErrnoMap::systemError(errno);
    if (!S_ISREG(info.st_mode))
        return {ReadOutcome::NotRegular, {}};
    if (info.st_size > maxBytes)
        return {ReadOutcome::TooLarge, {}};

    QByteArray content;
    content.reserve(static_cast<qsizetype>(info.st_size) + 1);
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoMap::systemError(errno);
        }
        if (got == 0)
            return {ReadOutcome::Read, content};
        if (content.size() + got > maxBytes) // grew while being read
            return {ReadOutcome::TooLarge, {}};
        content.append(chunk, got);
    }
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Links links)
{
    ReadResult result = readRegular(path, maxBytes, links);
    if (result.outcome != ReadOutcome::Read)
        return std::nullopt;
    return std::move(result.content);
}

void replace(const QString& path, const QByteArray& content)
{
    const QFileInfo info(path);
    const QString resolved = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : path;
    const QByteArray target = QFile::encodeName(resolved);

    auto [tempName, rawFd] = createSibling(target);
    Descriptor fd(rawFd);
    try {
        struct stat old {};
        if (::stat(target.constData(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
            throw ErrnoMap::systemError(errno);
        writeAll(fd.get(), content);
        if (::fsync(fd.get()) != 0)
            throw ErrnoMap::systemError(errno);
        if (fd.close() != 0)
            throw ErrnoMap::systemError(errno);
        if (::rename(tempName.constData(), target.constData()) != 0)
            throw ErrnoMap::systemError(errno);
    } catch (...) {
        ::unlink(tempName.constData());
        throw;
    }
    syncFolder(target);
}

std::pair<QByteArray, int> createUnique(const QByteArray& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = prefix + QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST)
            return {name, fd};
    }
    return {{}, -1};
}

} // namespace WholeFile
