/*
 * Keeps a copy's data in a uniquely named, flock-locked part file beside its place, and renames it
 * over the place only at the end. The constructor opens the folder once and creates the part file
 * in it. All later names are resolved against that folder descriptor. Callers write through
 * descriptor(), duplicateDescriptor() or path(), may call empty() or replaceWith() for another
 * attempt, then checkFolder() and putInPlace(). The destructor removes the part file unless
 * putInPlace() succeeded. It then closes both descriptors.
 */
#include "platform/PartFile.h"

#include "platform/ErrnoMap.h"
#include "platform/FaultInjection.h"
#include "platform/RetryInterrupted.h"
#include "platform/TrustedLinks.h"
#include "util/QvError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char Prefix[] = ".qvb-";
constexpr char Suffix[] = ".part";
constexpr int RandomLength = 6;

} // namespace

QByteArray PartFile::temporaryName(const char* suffix)
{
    // The alphabet has 62 letters, and sizeof counts the closing NUL, so bounded(62) picks an
    // index from 0 to 61, giving names such as ".qvb-aB3xZ9.part".
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(Prefix);
    for (int i = 0; i < RandomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name + suffix;
}

int PartFile::createIn(int folderFd, QByteArray& name)
{
    for (;;) {
        name = temporaryName(Suffix);
        // O_EXCL makes the open fail rather than reuse an existing entry, so a name collision
        // (EEXIST) just draws another name; O_NOFOLLOW refuses a link planted under the name.
        const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            return -1;
        }
        lock(fd);
        struct stat st {};
        // A link count of zero means the name was unlinked between the open and the lock, so this
        // descriptor no longer has a name in the folder.
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        // A cleaner took the new file for a left-over before the lock was on it: make another.
        ::close(fd);
    }
}

bool PartFile::isPartFileName(const QByteArray& name)
{
    // The length is 5 + 6 + 5 = 16, since sizeof counts the NUL of each literal; a name of the
    // right shape but another length is not taken for a part file.
    return name.size() == int(sizeof Prefix - 1 + RandomLength + sizeof Suffix - 1) && name.startsWith(Prefix) &&
           name.endsWith(Suffix);
}

PartFile::PartFile(const QString& place) : m_place(place)
{
    const qsizetype slash = place.lastIndexOf(u'/');
    // "/a/b" gives folder "/a" and name "b"; "/b" gives "/" (slash at 0); a bare "b" has no slash
    // (-1), giving "." and, through mid(0), the name "b".
    const QString folder = slash > 0 ? place.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral(".");
    m_placeName = QFile::encodeName(place.mid(slash + 1));
    m_folderPath = QFile::encodeName(folder);
    m_folder = TrustedLinks::openFolder(m_folderPath, O_PATH);
    if (m_folder < 0)
        ErrnoMap::throwSystemError(errno);
    m_fd = createIn(m_folder, m_name);
    if (m_fd < 0) {
        // errno is saved first because close() may overwrite it.
        const int err = errno;
        ::close(m_folder);
        ErrnoMap::throwSystemError(err);
    }
    // Writers that open the part file by its name reach the file itself through its descriptor, wherever the
    // folder's path may point meanwhile.
    static const bool haveProc = ::access("/proc/self/fd", F_OK) == 0;
    m_path = haveProc ? QString(QStringLiteral("/proc/self/fd/") + QString::number(m_fd))
                      : QString(folder + u'/' + QFile::decodeName(m_name)); // no /proc: the name in the folder
}

PartFile::~PartFile()
{
    // Only an unplaced part file is unlinked, by name relative to the folder; after putInPlace the
    // name no longer exists.
    if (!m_placed && m_folder >= 0 && m_fd >= 0)
        ::unlinkat(m_folder, m_name.constData(), 0);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
}

void PartFile::lock(int fd)
{
    // Without LOCK_NB the flock waits until the exclusive lock is granted.
    retryInterrupted([&] { return ::flock(fd, LOCK_EX); });
}

void PartFile::replaceWith(const QString& other)
{
    // The other file's path is taken relative to the working directory and renamed onto the part
    // file's name, so both must be on the folder's file system; m_fd still refers to the old file
    // until the dup3 below.
    if (::renameat(AT_FDCWD, QFile::encodeName(other).constData(), m_folder, m_name.constData()) != 0)
        ErrnoMap::throwSystemError(errno);
    const int fd = ::openat(m_folder, m_name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ErrnoMap::throwSystemError(errno);
    lock(fd);
    // The same descriptor number, so that path() names the new file.
    const int result = ::dup3(fd, m_fd, O_CLOEXEC);
    // errno is taken before close() can change it.
    const int err = errno;
    ::close(fd);
    if (result < 0)
        ErrnoMap::throwSystemError(err);
}

bool PartFile::placeStatus(struct stat& st) const
{
    return ::fstatat(m_folder, m_placeName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int PartFile::duplicateDescriptor() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ErrnoMap::throwSystemError(errno);
    return fd;
}

void PartFile::empty() const
{
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        ErrnoMap::throwSystemError(errno);
}

void PartFile::checkFolder() const
{
    // The path may lead through links, as long as it ends at the folder that was checked when the copy began.
    struct stat held {};
    struct stat named {};
    // Both device and inode must match, since inode numbers repeat across file systems.
    if (::fstat(m_folder, &held) != 0 || ::stat(m_folderPath.constData(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev)
        throw QvError(QvErr::FailedStep,
                      QStringLiteral("The destination folder was replaced while the copy was written"));
}

void PartFile::putInPlace()
{
    // A nonzero value from the fault point is thrown like a real rename error, and no rename is
    // attempted.
    int err = FaultInjection::failure(FaultInjection::Point::ReplaceCopy, m_place);
    if (err == 0 && ::renameat(m_folder, m_name.constData(), m_folder, m_placeName.constData()) != 0)
        err = errno;
    if (err != 0)
        ErrnoMap::throwSystemError(err);
    // Set only after the rename succeeded, so a throw above leaves the destructor to remove the
    // part file.
    m_placed = true;
}
