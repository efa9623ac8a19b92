#include "platform/TrustedLinks.h"

#include <cerrno>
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
    if (!isTrustedPath(name)) {
        errno = ELOOP;
        return -1;
    }
    int fd;
    do
        fd = ::open(name.constData(), flags | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace TrustedLinks
