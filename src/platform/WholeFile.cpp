/*
 * Reads small files whole and replaces files atomically. A read opens with O_NONBLOCK, uses fstat
 * to confirm a regular file within the size limit, then reads in 64 KiB chunks. A replacement
 * splits the path into folder and name and opens the folder once. replaceAt then writes a uniquely
 * named temporary file there, syncs and closes it, and renames it over the name; the
 * folder-relative calls keep every step inside the folder that was opened. isTemporaryOf
 * recognises the names that createUniqueAt makes.
 */
#include "platform/WholeFile.h"

#include "platform/ErrnoMap.h"
#include "platform/FaultInjection.h"
#include "platform/RetryInterrupted.h"
#include "platform/TrustedLinks.h"
#include "platform/WriteAll.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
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
        // Setting -1 keeps the destructor from closing the descriptor a second time.
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

int openRetrying(const QByteArray& path, int flags)
{
    return retryInterrupted([&] { return ::open(path.constData(), flags | O_CLOEXEC); });
}

const QByteArray temporaryInfix = ".tmp";

// A new file named prefix + a random suffix in folder, made with mode (less the umask); a link at the name
// is never followed (O_EXCL).
std::pair<QByteArray, int> createUniqueAt(int folder, const QByteArray& prefix, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix is 24 random bits in lowercase hex without leading zeros, so one to six
        // digits, as in jobs.json.tmp + 3fa2c. On EEXIST another suffix is tried, up to 100 times.
        const QByteArray name = prefix + QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const int fd = retryInterrupted([&] {
            return ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        });
        if (fd >= 0 || errno != EEXIST)
            return {name, fd};
    }
    return {{}, -1};
}

WholeFile::ReadResult readOpened(int fd, qint64 maxBytes)
{
    using WholeFile::ReadOutcome;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        ErrnoMap::throwSystemError(errno);
    if (!S_ISREG(info.st_mode))
        return {ReadOutcome::NotRegular, {}};
    // The size reported up front rejects a large file before any byte is read. The loop checks
    // again, because the file may grow.
    if (info.st_size > maxBytes)
        return {ReadOutcome::TooLarge, {}};

    QByteArray content;
    content.reserve(static_cast<qsizetype>(info.st_size) + 1);
    char chunk[65536];
    for (;;) {
        const ssize_t got = retryInterrupted([&] { return ::read(fd, chunk, sizeof chunk); });
        if (got < 0)
            ErrnoMap::throwSystemError(errno);
        if (got == 0)
            return {ReadOutcome::Read, content};
        if (content.size() + got > maxBytes) // grew while being read
            return {ReadOutcome::TooLarge, {}};
        content.append(chunk, got);
    }
}

// Replaces name in folder (a descriptor) by a temporary file of the folder renamed over it; a link at name is
// replaced, not followed. The temporary file is made 0600 unless it takes the mode of a new file.
void replaceAt(int folder, const QByteArray& name, const QByteArray& content, WholeFile::Access access,
               const QString& path)
{
    struct stat old {};
    // fstatat does not follow here, so a symbolic link at name is no regular file. It is replaced
    // like a missing file, and its target's mode is never taken over.
    const bool replacesFile =
        ::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    const bool keepsMode = access == WholeFile::Access::KeepOld && replacesFile;
    // The temporary file starts at 0600 unless it becomes a new KeepOld file. A kept mode is set
    // afterwards by fchmod, which the umask does not affect, so an old 0644 file stays 0644.
    const mode_t createMode = access == WholeFile::Access::KeepOld && !replacesFile ? 0666 : 0600;
    auto [tempName, rawFd] = createUniqueAt(folder, name + temporaryInfix, createMode);
    if (rawFd < 0)
        ErrnoMap::throwSystemError(errno);
    Descriptor fd(rawFd);
    // On any failure inside, including an injected one, the catch removes the temporary file and
    // rethrows.
    try {
        // Only the permission bits: a set-user-ID bit of a file planted in a shared folder is not taken over.
        if (keepsMode && ::fchmod(fd.get(), old.st_mode & 0777) != 0)
            ErrnoMap::throwSystemError(errno);
        // The data, fsync and close must all succeed before the rename, so a crash leaves under
        // name either the old file or the complete new one.
        if (const int err = writeAll(fd.get(), content.constData(), content.size()))
            ErrnoMap::throwSystemError(err);
        if (::fsync(fd.get()) != 0)
            ErrnoMap::throwSystemError(errno);
        if (fd.close() != 0)
            ErrnoMap::throwSystemError(errno);
        if (const int injected = FaultInjection::failure(FaultInjection::Point::ReplaceWhole, path))
            ErrnoMap::throwSystemError(injected);
        if (::renameat(folder, tempName.constData(), folder, name.constData()) != 0)
            ErrnoMap::throwSystemError(errno);
    } catch (...) {
        ::unlinkat(folder, tempName.constData(), 0);
        throw;
    }
    ::fsync(folder); // the rename is done; a folder that cannot be synced only weakens durability
}

std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // For example, /a/b gives /a and b, /b gives / and b, and a plain b (no slash, index -1) gives
    // . and the whole name.
    const QByteArray folder = slash > 0 ? path.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    return {folder, path.mid(slash + 1)};
}
} // namespace

namespace WholeFile {

ReadResult readRegular(const QString& path, qint64 maxBytes, Links links)
{
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    // O_NONBLOCK keeps the open of a FIFO from waiting. O_NOFOLLOW refuses a link only as the last
    // component, and that refusal fails with ELOOP.
    Descriptor fd(openRetrying(QFile::encodeName(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | noFollow));
    if (fd.get() < 0) {
        if (errno == ELOOP && links == Links::Refuse)
            return {ReadOutcome::NotRegular, {}};
        ErrnoMap::throwSystemError(errno);
    }
    return readOpened(fd.get(), maxBytes);
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Links links)
{
    ReadResult result = readRegular(path, maxBytes, links);
    if (result.outcome != ReadOutcome::Read)
        return std::nullopt;
    return std::move(result.content);
}

std::optional<QByteArray> readInFolder(const QString& folder, const QByteArray& name, qint64 maxBytes)
{
    // O_PATH is enough here, because the folder serves only as the base for openat.
    Descriptor folderFd(TrustedLinks::openFolder(QFile::encodeName(folder), O_PATH));
    if (folderFd.get() < 0)
        ErrnoMap::throwSystemError(errno);
    const int raw = retryInterrupted([&] {
        return ::openat(folderFd.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (raw < 0) {
        if (errno == ELOOP)
            return std::nullopt;
        ErrnoMap::throwSystemError(errno);
    }
    Descriptor fd(raw);
    ReadResult result = readOpened(fd.get(), maxBytes);
    if (result.outcome != ReadOutcome::Read)
        return std::nullopt;
    return std::move(result.content);
}

void replace(const QString& path, const QByteArray& content, Access access)
{
    const QFileInfo info(path);
    // A link that resolves is replaced through its target's folder and stays a link. A dangling
    // link, whose canonical path is empty, is itself replaced by a file, because replaceAt does
    // not follow it.
    const QString resolved = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : path;
    const auto [folderPath, name] = splitPath(QFile::encodeName(resolved));
    Descriptor folder(openRetrying(folderPath, O_RDONLY | O_DIRECTORY));
    if (folder.get() < 0)
        ErrnoMap::throwSystemError(errno);
    replaceAt(folder.get(), name, content, access, path);
}

void replaceInFolder(const QString& folder, const QByteArray& name, const QByteArray& content)
{
    // The folder is opened readable because replaceAt also fsyncs it through this descriptor after
    // the rename.
    Descriptor folderFd(TrustedLinks::openFolder(QFile::encodeName(folder), O_RDONLY));
    if (folderFd.get() < 0)
        ErrnoMap::throwSystemError(errno);
    replaceAt(folderFd.get(), name, content, Access::KeepOld, folder + u'/' + QFile::decodeName(name));
}

std::pair<QByteArray, int> createUnique(const QByteArray& prefix)
{
    // AT_FDCWD makes a relative prefix start at the current folder.
    return createUniqueAt(AT_FDCWD, prefix, 0666);
}

bool isTemporaryOf(const QByteArray& name, const QByteArray& fileName)
{
    const QByteArray prefix = fileName + temporaryInfix;
    const QByteArray suffix = name.mid(prefix.size());
    // Matches createUniqueAt's names. For settings.json, settings.json.tmp1f0a matches, while an
    // uppercase or seven-digit suffix does not.
    return name.startsWith(prefix) && !suffix.isEmpty() && suffix.size() <= 6 &&
           std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace WholeFile
