/*
 * Each ConfinedFolder holds an O_PATH descriptor, and every level below it is reached with openat
 * relative to its parent and O_NOFOLLOW. A symbolic link met by name is therefore never followed.
 * open and openCreating start from a path checked by TrustedLinks, and level then walks on name by
 * name. Removal, status, reading and placing links all act on one checked name relative to m_fd.
 * NewFile writes a file that gets its final name only by a link or rename at the end; its
 * destructor removes what was never placed.
 */
#include "platform/ConfinedFolder.h"

#include "platform/ErrnoMap.h"
#include "platform/FolderTree.h"
#include "platform/PartFile.h"
#include "platform/TrustedLinks.h"
#include "platform/WriteAll.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QvError fileExists()
{
    return QvError(QvErr::FileExists, u"File exists already!"_s);
}
} // namespace

// Without create, the whole path is opened through TrustedLinks in one step, and a missing level
// is an error.
ConfinedFolder ConfinedFolder::open(const QString& path, bool create)
{
    if (create)
        return openCreating(path, 0777, nullptr);
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const int fd = TrustedLinks::openFolder(QFile::encodeName(folder), O_PATH);
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(folder, errno);
    return ConfinedFolder(fd, folder);
}

ConfinedFolder ConfinedFolder::openMaking(const QString& path, std::vector<ConfinedFolder>& made)
{
    return openCreating(path, 0700, &made);
}

// Example: for "/srv/b/x/y" where only "/srv/b" exists, the loop collects missing = [x, y] and
// opens "/srv/b". A relative "a" falls back to ".". Any errno other than ENOENT ends the search
// and is thrown.
ConfinedFolder ConfinedFolder::openCreating(const QString& path, mode_t mode, std::vector<ConfinedFolder>* made)
{
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The deepest level that exists is opened first, its whole path checked; the rest is made below it by name.
    QStringList missing;
    QString existing = QDir::cleanPath(path);
    int fd = -1;
    for (;;) {
        fd = TrustedLinks::openFolder(QFile::encodeName(existing), O_PATH);
        if (fd >= 0 || errno != ENOENT)
            break;
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (existing == u"/"_s || existing == u"."_s)
            break;
        missing.prepend(existing.mid(slash + 1));
        existing = slash < 0 ? u"."_s : slash == 0 ? u"/"_s : existing.left(slash);
    }
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(existing.endsWith(u'/') ? existing : existing + u'/', errno);
    ConfinedFolder at(fd, existing.endsWith(u'/') ? existing : existing + u'/');
    for (const QString& name : missing) {
        bool madeNow = false;
        // The move assignment closes the parent's descriptor. made gets a duplicate because at
        // moves on to the next level.
        at = at.level(name, true, mode, &madeNow);
        if (madeNow && made)
            made->push_back(at.duplicate());
    }
    // The result carries the path as given (with a trailing "/"), not the cleaned prefix plus the
    // names it was built from.
    at.m_path = folder;
    return at;
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept
{
    // Without this check, a self-move would close its own descriptor and then keep it.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

// The checks run before encoding, so "..", a name with "/" or one with a NUL never reaches openat
// and cannot leave the folder.
QByteArray ConfinedFolder::checkedName(const QString& name) const
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') || name.contains(QChar(0)))
        throw QvError(QvErr::FailedStep, u"Refused file name: \"%1\""_s.arg(name));
    return QFile::encodeName(name);
}

ConfinedFolder ConfinedFolder::folder(const QString& name, bool create, bool* made) const
{
    return level(name, create, 0700, made);
}

// After mkdirat succeeds, or fails with EEXIST because another process made the folder meanwhile,
// the loop opens the name again with O_NOFOLLOW. Whatever stands there by then, a link or a file,
// is refused rather than entered. EINTR just retries.
ConfinedFolder ConfinedFolder::level(const QString& name, bool create, mode_t mode, bool* made) const
{
    const QByteArray raw = checkedName(name);
    const QString path = m_path + name + u'/';
    if (made)
        *made = false;
    for (;;) {
        const int fd = ::openat(m_fd, raw.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            return ConfinedFolder(fd, path);
        if (errno == EINTR)
            continue;
        // O_NOFOLLOW with O_PATH opens a link itself, which O_DIRECTORY then refuses: a link is no folder here.
        if (errno != ENOENT || !create)
            throw ErrnoMap::systemErrorAt(path, errno);
        if (::mkdirat(m_fd, raw.constData(), mode) == 0) {
            if (made)
                *made = true;
        } else if (errno != EEXIST) {
            ErrnoMap::throwSystemErrorAt(path, errno); // typed: a full disk is asked about
        }
    }
}

// F_DUPFD_CLOEXEC gives the lowest free descriptor, close-on-exec, on the same open folder.
ConfinedFolder ConfinedFolder::duplicate() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(m_path, errno);
    return ConfinedFolder(fd, m_path);
}

int ConfinedFolder::remove(const QString& name, const std::function<bool()>& goOn) const
{
    return FolderTree::removeEntry(m_fd, checkedName(name), goOn);
}

int ConfinedFolder::removeFile(const QString& name) const
{
    return ::unlinkat(m_fd, checkedName(name).constData(), 0) == 0 ? 0 : errno; // a folder: EISDIR
}

int ConfinedFolder::removeEmptyFolder(const QString& name) const
{
    if (::unlinkat(m_fd, checkedName(name).constData(), AT_REMOVEDIR) == 0)
        return 0;
    return errno == EEXIST ? ENOTEMPTY : errno; // both mean "not empty"
}

// An O_PATH descriptor cannot be read for entries, so the folder is opened again through "." with
// O_RDONLY. The caller owns the new descriptor.
int ConfinedFolder::openForListing() const
{
    int fd;
    do
        fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(m_path, errno);
    return fd;
}

bool ConfinedFolder::status(const QString& name, struct stat& st) const
{
    return ::fstatat(m_fd, checkedName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// O_NONBLOCK keeps a FIFO or device at the name from blocking the open; the fstat check that
// follows then refuses it.
int ConfinedFolder::openRegular(const QString& name, struct stat& st) const
{
    int fd;
    do
        fd = ::openat(m_fd, checkedName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ErrnoMap::systemErrorAt(m_path + name, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw QvError(QvErr::FailedStep, u"%1: not a regular file"_s.arg(m_path + name));
    }
    return fd;
}

// readlinkat truncates without telling, so a result that fills the buffer may be cut; the buffer
// is then doubled and the link read again. Example: a 300-byte target fills 256 bytes, then fits
// in 512.
QByteArray ConfinedFolder::linkTarget(const QString& name) const
{
    const QByteArray raw = checkedName(name);
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(m_fd, raw.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            throw ErrnoMap::systemErrorAt(m_path + name, errno);
        if (length < buffer.size())
            return buffer.left(length);
        buffer.resize(buffer.size() * 2);
    }
}

// renameat replaces at once, and RENAME_NOREPLACE refuses an existing name. Only the non-replacing
// case falls back to linkat on EINVAL or ENOSYS. After that link, the temporary name is unlinked
// without checking the result.
void ConfinedFolder::renameOnto(const QByteArray& from, const QString& name, bool replace) const
{
    const QByteArray to = checkedName(name);
    const int result = replace ? ::renameat(m_fd, from.constData(), m_fd, to.constData())
                               : ::renameat2(m_fd, from.constData(), m_fd, to.constData(), RENAME_NOREPLACE);
    if (result == 0)
        return;
    if (errno == EEXIST)
        throw fileExists();
    if (replace || (errno != EINVAL && errno != ENOSYS))
        throw ErrnoMap::systemErrorAt(m_path + name, errno);
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name, atomically.
    if (::linkat(m_fd, from.constData(), m_fd, to.constData(), 0) != 0)
        throw errno == EEXIST ? fileExists() : ErrnoMap::systemErrorAt(m_path + name, errno);
    ::unlinkat(m_fd, from.constData(), 0);
}

// The name is checked before anything is made. A fresh temporary name is tried whenever one is
// taken or the call was interrupted. The temporary link is removed when the rename throws.
void ConfinedFolder::placeLink(const QString& name, const QByteArray& target, bool replace) const
{
    checkedName(name);
    QByteArray temporary;
    for (;;) {
        temporary = PartFile::temporaryName(".link");
        if (::symlinkat(target.constData(), m_fd, temporary.constData()) == 0)
            break;
        if (errno != EEXIST && errno != EINTR)
            throw ErrnoMap::systemErrorAt(m_path + name, errno);
    }
    try {
        renameOnto(temporary, name, replace);
    } catch (...) {
        ::unlinkat(m_fd, temporary.constData(), 0);
        throw;
    }
}

// haveProc is tested once per process, because placeUnnamed needs /proc/self/fd to name an unnamed
// file. When /proc is missing or O_TMPFILE fails, PartFile::createIn makes a named part file
// instead.
ConfinedFolder::NewFile::NewFile(const ConfinedFolder& folder) : m_folder(folder)
{
    // A file without a name until it is complete, where the file system offers one (and /proc names it for the
    // link that gives it its name): a crash leaves nothing behind.
    static const bool haveProc = ::access("/proc/self/fd", F_OK) == 0;
    if (haveProc) {
        m_fd = ::openat(folder.m_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return;
    }
    m_fd = PartFile::createIn(folder.m_fd, m_name);
    if (m_fd < 0)
        throw ErrnoMap::systemErrorAt(folder.m_path, errno);
}

// A named file that was not placed is unlinked here. An O_TMPFILE file that never got a name
// vanishes with its last descriptor.
ConfinedFolder::NewFile::~NewFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_placed && !m_name.isEmpty())
        ::unlinkat(m_folder.m_fd, m_name.constData(), 0);
}

void ConfinedFolder::NewFile::write(const char* data, qint64 size)
{
    if (const int err = writeAll(m_fd, data, size); err != 0)
        throw ErrnoMap::systemErrorAt(m_folder.m_path, err);
}

// m_fd is reset before any throw, so the destructor does not close it again. When the close or the
// rename fails, m_placed stays false and the destructor removes the part file.
void ConfinedFolder::NewFile::putInPlace(const QString& name, bool replace)
{
    if (m_name.isEmpty())
        return placeUnnamed(name, replace);
    // Delayed write errors (network file systems) show up at the close: the file is put in place only after it.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 && errno != EINTR)
        throw ErrnoMap::systemErrorAt(m_folder.m_path + name, errno);
    m_folder.renameOnto(m_name, name, replace);
    m_placed = true;
}

// linkat on /proc/self/fd/N with AT_SYMLINK_FOLLOW links the file behind the descriptor, not the
// /proc entry itself. m_fd stays open here and is closed by the destructor.
void ConfinedFolder::NewFile::placeUnnamed(const QString& name, bool replace)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    const QByteArray target = m_folder.checkedName(name);
    // A free name takes the file at once; a link never replaces an entry.
    if (::linkat(AT_FDCWD, self.constData(), m_folder.m_fd, target.constData(), AT_SYMLINK_FOLLOW) == 0) {
        m_placed = true;
        return;
    }
    if (errno != EEXIST)
        throw ErrnoMap::systemErrorAt(m_folder.m_path + name, errno);
    if (!replace)
        throw QvError(QvErr::FileExists, u"File exists already!"_s);
    // Replacing: the file gets a temporary name first, which is then renamed over the entry at once.
    QByteArray temporary;
    for (;;) {
        temporary = PartFile::temporaryName(".part");
        if (::linkat(AT_FDCWD, self.constData(), m_folder.m_fd, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST && errno != EINTR)
            throw ErrnoMap::systemErrorAt(m_folder.m_path + name, errno);
    }
    m_name = temporary; // removed by the destructor when the rename fails
    m_folder.renameOnto(m_name, name, true);
    m_placed = true;
}
