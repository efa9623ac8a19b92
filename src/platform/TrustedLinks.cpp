#include "platform/TrustedLinks.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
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
    int fd;
    do
        fd = ::open(name.constData(), flags | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Copies open their folder once per file: the components are looked at one by one only when the open
    // folder's own name shows that a link was followed on the way.
    char resolved[PATH_MAX];
    const ssize_t length =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), resolved, sizeof resolved);
    if (length > 0 && QByteArray(resolved, length) == QFile::encodeName(QDir::cleanPath(QFile::decodeName(name))))
        return fd;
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
