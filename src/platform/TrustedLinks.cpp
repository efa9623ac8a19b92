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

int openFolder(const QByteArray& folder, int flags)
{
    // A trailing "/" would make the system resolve a link in the last component before O_NOFOLLOW sees it.
    QByteArray name = folder;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    int fd;
    do
        fd = ::open(name.constData(), flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR))
        return fd;
    const int err = errno;
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        errno = err;
        return -1;
    }
    if (!isTrusted(link.st_uid)) {
        errno = ELOOP;
        return -1;
    }
    do
        fd = ::open(name.constData(), flags | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace TrustedLinks
