/*
 * Writes buffers completely by looping over partial writes, and empties an existing file to
 * overwrite it in full.
 */
#include "platform/WriteAll.h"

#include "platform/Descriptor.h"
#include "platform/RetryInterrupted.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

int writeAll(int fd, const char* data, qint64 size, std::optional<qint64> offset)
{
    while (size > 0) {
        const ssize_t put = retryInterrupted([&] {
            return offset ? ::pwrite(fd, data, size_t(size), off_t(*offset)) : ::write(fd, data, size_t(size));
        });
        if (put < 0)
            return errno;
        data += put;
        size -= put;
        // With an offset, the next pwrite starts where this one stopped; without one, the file
        // position has already moved on.
        if (offset)
            *offset += put;
    }
    return 0;
}

int writeAllTo(const QString& path, const char* data, qint64 size)
{
    // There is no O_CREAT, so a missing file fails here with ENOENT.
    const OwnedDescriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    return writeAll(fd.get(), data, size);
}
