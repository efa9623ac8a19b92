/*
 * Owns a temporary file opened for appending: append writes each record with one write and counts
 * only whole records in m_size, readAt reads back by offset with pread, and the destructor closes
 * and removes the file.
 */
#include "platform/TemporaryAppendFile.h"

#include "platform/ErrnoMap.h"
#include "platform/RemoveFile.h"
#include "platform/RetryInterrupted.h"
#include "platform/TempFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TemporaryAppendFile::TemporaryAppendFile() : m_path(TempFiles::create())
{
    // O_APPEND puts every write at the end, and pread leaves the file offset alone, so reads never
    // disturb where the next append goes.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        removeFile(m_path);
        ErrnoMap::throwSystemError(err);
    }
}

TemporaryAppendFile::~TemporaryAppendFile()
{
    ::close(m_fd);
    removeFile(m_path);
}

void TemporaryAppendFile::append(const QByteArray& data)
{
    const ssize_t written = ::write(m_fd, data.constData(), size_t(data.size()));
    if (written != data.size()) {
        // A short write that sets no errno is reported as a full disk.
        const int err = written < 0 ? errno : ENOSPC;
        // A record written in part would shift every later one: cut it off again.
        if (::ftruncate(m_fd, m_size) != 0) {
        }
        ErrnoMap::throwSystemError(err);
    }
    // m_size counts complete appends only, and it is also the length a failed append cuts the file
    // back to.
    m_size += written;
}

bool TemporaryAppendFile::readAt(char* data, qint64 length, qint64 offset) const
{
    while (length > 0) {
        const ssize_t got = retryInterrupted([&] { return ::pread(m_fd, data, size_t(length), offset); });
        // Zero means the file ended before length bytes were read; a failed read also ends with
        // false.
        if (got <= 0)
            return false;
        data += got;
        length -= got;
        offset += got;
    }
    return true;
}
