#include "platform/ErrnoMap.h"

#include <QString>
#include <cerrno>
#include <cstring>

namespace ErrnoMap {

int toErrorNumber(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENOSPC:
    case EDQUOT:
        return QvErr::DiskFull;
    case EACCES:
    case EPERM:
        return QvErr::AccessDenied;
    case ENOENT:
        return QvErr::NotFound;
    default:
        // The raw errno would collide with the numbers above (EIO is 5), so the rest share one number.
        return QvErr::FailedStep;
    }
}

QvError systemError(int err)
{
    // strerror's text is in the C library's locale encoding, UTF-8 on this system.
    return QvError(toErrorNumber(err), QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace ErrnoMap

QvError ErrnoMap::systemErrorAt(const QString& path, int err)
{
    const QvError system = systemError(err);
    return QvError(system.number(), path + QStringLiteral(": ") + system.description());
}

void ErrnoMap::throwSystemError(int err)
{
    throwTyped(systemError(err));
}

void ErrnoMap::throwSystemErrorAt(const QString& path, int err)
{
    throwTyped(systemErrorAt(path, err));
}
