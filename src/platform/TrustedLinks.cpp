#include "platform/TrustedLinks.h"

#include "platform/RetryInterrupted.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TrustedLinks {

bool isTrusted(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

bool isTrustedPath(const QByteArray& path)
{
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray component = end < 0 ? path : path.left(end);
        struct stat st {};
        if (!component.isEmpty() && !component.endsWith('/') && ::lstat(component.constData(), &st) == 0 &&
            S_ISLNK(st.st_mode) && !isTrusted(st.st_uid))
            return false;
        if (end < 0)
            return true;
    }
}

int openFolder(const QByteArray& folder, int flags)
{
    QByteArray name = folder;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    flags |= O_DIRECTORY | O_CLOEXEC;
    // Copies open their folder once per file: the components are looked at one by one only when the path
    // leads through a link.
    open_how how{};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd =
        retryInterrupted([&] { return int(::syscall(SYS_openat2, AT_FDCWD, name.constData(), &how, sizeof how)); });
    if (fd >= 0 || (errno != ELOOP && errno != ENOSYS))
        return fd;
    fd = retryInterrupted([&] { return ::open(name.constData(), flags); });
    if (fd < 0)
        return -1;
    // The folder checked must be the one that was opened.
    struct stat held {};
    struct stat named {};
    if (isTrustedPath(name) && ::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        return fd;
    ::close(fd);
    errno = ELOOP;
    return -1;
}

} // namespace TrustedLinks
