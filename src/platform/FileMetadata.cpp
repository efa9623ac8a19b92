#include "platform/FileMetadata.h"

#include "platform/ArchiveBit.h"

#include <QByteArray>
#include <QFile>

#include <acl/libacl.h>
#include <cstring>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(path);
}

bool copyAccessAcl(const QByteArray& source, int dest)
{
    acl_t acl = ::acl_get_file(source.constData(), ACL_TYPE_ACCESS);
    if (!acl)
        return false;
    const bool ok = ::acl_set_fd(dest, acl) == 0;
    ::acl_free(acl);
    return ok;
}

// Extended attributes other than the ACLs (copied above) and the archive stamp (which describes the source
// file only).
void copyOtherXattrs(const QByteArray& source, int dest)
{
    const ssize_t listSize = ::llistxattr(source.constData(), nullptr, 0);
    if (listSize <= 0)
        return;
    QByteArray names(listSize, '\0');
    const ssize_t got = ::llistxattr(source.constData(), names.data(), size_t(names.size()));
    if (got <= 0)
        return;
    names.truncate(got);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty() || name.startsWith("system.posix_acl_") || name == ArchiveBit::AttributeName)
            continue;
        const ssize_t valueSize = ::lgetxattr(source.constData(), name.constData(), nullptr, 0);
        if (valueSize < 0 || valueSize > XATTR_SIZE_MAX)
            continue;
        QByteArray value(valueSize, '\0');
        const ssize_t read = ::lgetxattr(source.constData(), name.constData(), value.data(), size_t(value.size()));
        if (read >= 0)
            ::fsetxattr(dest, name.constData(), value.constData(), size_t(read), 0);
    }
}

bool copySecurityTo(const QString& source, int destFd)
{
    const QByteArray from = nameOf(source);
    struct stat st {};
    if (::stat(from.constData(), &st) != 0)
        return false;
    // Owner first: changing it clears set-user-ID bits, which the mode below restores.
    if (::fchown(destFd, st.st_uid, st.st_gid) != 0)
        ::fchown(destFd, uid_t(-1), st.st_gid);
    // Extended attributes before the mode: a read-only mode would refuse them to an ordinary user.
    copyOtherXattrs(from, destFd);
    bool ok = ::fchmod(destFd, st.st_mode & 07777) == 0;
    ok = copyAccessAcl(from, destFd) || ok;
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
    const QByteArray name = nameOf(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        ::chmod(name.constData(), (st.st_mode & 07777) | S_IWUSR);
}

bool copySecurity(const QString& source, const QString& dest)
{
    const int fd = ::open(nameOf(dest).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = copySecurityTo(source, fd);
    ::close(fd);
    return ok;
}

} // namespace FileMetadata
