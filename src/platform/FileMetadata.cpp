#include "platform/FileMetadata.h"

#include <QByteArray>
#include <QFile>

#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
constexpr char AccessAcl[] = "system.posix_acl_access";
constexpr char DefaultAcl[] = "system.posix_acl_default";
// The archive stamp that earlier versions wrote on sources: it described the source file only.
constexpr char FormerArchiveStamp[] = "user.qvb.archived";

QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(path);
}

// The source of the attributes: an open descriptor, or a path when the file could not be opened (a link is
// never followed).
struct Source {
    int fd = -1;
    QByteArray path;

    ssize_t list(char* names, size_t size) const
    {
        return fd >= 0 ? ::flistxattr(fd, names, size) : ::llistxattr(path.constData(), names, size);
    }
    ssize_t get(const char* name, void* value, size_t size) const
    {
        return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::lgetxattr(path.constData(), name, value, size);
    }
    acl_t accessAcl() const { return fd >= 0 ? ::acl_get_fd(fd) : ::acl_get_file(path.constData(), ACL_TYPE_ACCESS); }
};

// The names of the source's extended attributes, separated by NUL bytes; empty when it has none.
QByteArray attributeNames(const Source& source)
{
    QByteArray names(256, '\0');
    for (;;) {
        const ssize_t got = source.list(names.data(), size_t(names.size()));
        if (got >= 0)
            return names.left(got);
        if (errno != ERANGE)
            return {};
        const ssize_t needed = source.list(nullptr, 0);
        if (needed <= 0)
            return {};
        names.resize(needed);
    }
}

// Extended attributes other than the ACLs and a former archive stamp.
// Answers whether the source has an access ACL.
bool copyOtherXattrs(const Source& source, int dest)
{
    bool hasAccessAcl = false;
    for (const QByteArray& name : attributeNames(source).split('\0')) {
        hasAccessAcl = hasAccessAcl || name == AccessAcl;
        if (name.isEmpty() || name.startsWith("system.posix_acl_") || name == FormerArchiveStamp)
            continue;
        const ssize_t valueSize = source.get(name.constData(), nullptr, 0);
        if (valueSize < 0 || valueSize > XATTR_SIZE_MAX)
            continue;
        QByteArray value(valueSize, '\0');
        const ssize_t read = source.get(name.constData(), value.data(), size_t(value.size()));
        if (read >= 0)
            ::fsetxattr(dest, name.constData(), value.constData(), size_t(read), 0);
    }
    return hasAccessAcl;
}

// The source's access ACL on dest. A source without one leaves dest with its mode bits alone: an ACL that dest
// inherited from its folder's default ACL is removed.
bool copyAccessAcl(const Source& source, bool sourceHasAcl, int dest)
{
    if (!sourceHasAcl) {
        if (::fgetxattr(dest, AccessAcl, nullptr, 0) >= 0)
            return ::fremovexattr(dest, AccessAcl) == 0;
        return true;
    }
    acl_t acl = source.accessAcl();
    if (!acl)
        return false;
    const bool ok = ::acl_set_fd(dest, acl) == 0;
    ::acl_free(acl);
    return ok;
}

bool copySecurityTo(const Source& source, const struct stat& st, int destFd)
{
    // Owner first: changing it clears set-user-ID bits, which the mode below restores.
    if (::fchown(destFd, st.st_uid, st.st_gid) != 0)
        ::fchown(destFd, uid_t(-1), st.st_gid);
    // Extended attributes before the mode: a read-only mode would refuse them to an ordinary user.
    const bool sourceHasAcl = copyOtherXattrs(source, destFd);
    const bool modeSet = ::fchmod(destFd, st.st_mode & 07777) == 0;
    return copyAccessAcl(source, sourceHasAcl, destFd) || modeSet;
}

// Removes an ACL dest got from its folder's default ACL; answers whether dest holds none now.
bool removeAcl(int dest, const char* name)
{
    return ::fremovexattr(dest, name) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// The source folder's default ACL (what its new entries inherit) on dest, or none when the source has none.
bool copyDefaultAcl(const Source& source, int dest)
{
    const ssize_t size = source.get(DefaultAcl, nullptr, 0);
    if (size <= 0 || size > XATTR_SIZE_MAX)
        return removeAcl(dest, DefaultAcl);
    QByteArray value(size, '\0');
    const ssize_t read = source.get(DefaultAcl, value.data(), size_t(value.size()));
    return read >= 0 && ::fsetxattr(dest, DefaultAcl, value.constData(), size_t(read), 0) == 0;
}

// The source folder's ACLs and mode on dest, whose owner and group are the source's already. The mode comes
// last, so that an ACL dest inherited never grants more than the source while the mode opens.
bool copyFolderAccess(const Source& source, const struct stat& st, int dest)
{
    const bool sourceHasAcl = copyOtherXattrs(source, dest);
    return copyAccessAcl(source, sourceHasAcl, dest) && copyDefaultAcl(source, dest) &&
           ::fchmod(dest, (st.st_mode & 07777) | S_IRWXU) == 0;
}

// copyFolderSecurity from a source whose status st holds (null when it could not be looked at).
bool giveFolderSecurity(const Source& from, const struct stat* st, int destFd)
{
    bool ok = st && S_ISDIR(st->st_mode);
    if (ok && ::fchown(destFd, st->st_uid, st->st_gid) != 0)
        ::fchown(destFd, uid_t(-1), st->st_gid);
    struct stat now {};
    ok = ok && ::fstat(destFd, &now) == 0 && now.st_uid == st->st_uid && now.st_gid == st->st_gid;
    ok = ok && copyFolderAccess(from, *st, destFd);
    if (!ok) {
        // Other people's rights on the source cannot be told apart from the wrong owner's: none are given.
        removeAcl(destFd, AccessAcl);
        removeAcl(destFd, DefaultAcl);
        ::fchmod(destFd, S_IRWXU);
    }
    return ok;
}
} // namespace

namespace FileMetadata {

bool readTimes(const QString& path, Times& times)
{
    struct stat st {};
    if (::stat(nameOf(path).constData(), &st) != 0)
        return false;
    times.access = st.st_atim;
    times.modification = st.st_mtim;
    return true;
}

bool setTimes(const QString& path, const Times& times)
{
    const timespec both[2] = {times.access, times.modification};
    return ::utimensat(AT_FDCWD, nameOf(path).constData(), both, 0) == 0;
}

bool setTimes(int fd, const Times& times)
{
    const timespec both[2] = {times.access, times.modification};
    return ::futimens(fd, both) == 0;
}

bool copyTimes(const QString& source, const QString& dest)
{
    Times times;
    return readTimes(source, times) && setTimes(dest, times);
}

bool isReadOnly(const QString& path)
{
    struct stat st {};
    return ::stat(nameOf(path).constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

void makeWritable(const QString& path)
{
    // Never through a symbolic link: a link planted in a backup folder must not lend its target the run's rights.
    // The mode is changed through the descriptor of the file itself, so that nothing can take its place between
    // the look and the change; a file the caller may not open is changed by its name, links again excluded.
    const QByteArray name = nameOf(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) != 0)
        return;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES)
            ::fchmodat(AT_FDCWD, name.constData(), (st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW);
        return;
    }
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    ::close(fd);
}

bool copySecurity(const QString& source, const QString& dest)
{
    const Source from{-1, nameOf(source)};
    struct stat st {};
    if (::stat(from.path.constData(), &st) != 0)
        return false;
    const int fd = ::open(nameOf(dest).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = copySecurityTo(from, st, fd);
    ::close(fd);
    return ok;
}

bool copySecurity(int sourceFd, const struct stat& sourceStatus, int destFd)
{
    return copySecurityTo(Source{sourceFd, {}}, sourceStatus, destFd);
}

bool copyFolderSecurity(const QString& sourceFolder, int destFd)
{
    // One look at the source folder: through a descriptor where it can be read, else by its path.
    const QByteArray path = nameOf(sourceFolder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool found = (fd >= 0 ? ::fstat(fd, &st) : ::stat(path.constData(), &st)) == 0;
    const bool ok = giveFolderSecurity(Source{fd, fd >= 0 ? QByteArray() : path}, found ? &st : nullptr, destFd);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool copyFolderSecurity(int sourceFd, int destFd)
{
    struct stat st {};
    return giveFolderSecurity(Source{sourceFd, {}}, ::fstat(sourceFd, &st) == 0 ? &st : nullptr, destFd);
}

} // namespace FileMetadata
