#include "platform/Reflink.h"

#include "platform/ErrnoMap.h"
#include "platform/RetryInterrupted.h"

#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Reflink {

bool cloneInto(int out, int in)
{
    const int result = retryInterrupted([&] { return ::ioctl(out, FICLONE, in); });
    if (result == 0)
        return true;
    // A refusal (EXDEV, EOPNOTSUPP, EINVAL, ENOTTY) changes nothing; a clone that failed on its way (ENOSPC,
    // EIO) may have shared part of the data already.
    if (errno != EXDEV && errno != EOPNOTSUPP && errno != EINVAL && errno != ENOTTY && ::ftruncate(out, 0) != 0)
        ErrnoMap::throwSystemError(errno);
    return false;
}

} // namespace Reflink
