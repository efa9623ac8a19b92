#include "platform/FileCopy.h"

#include "platform/ErrnoMap.h"
#include "util/EventYield.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 KernelChunk = 8 << 20;   // per copy_file_range call
constexpr qint64 BufferChunk = 256 << 10; // per read/write round
constexpr qint64 BlockSize = 512;         // the unit of st_blocks

int openFile(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ErrnoMap::throwSystemError(errno);
    return fd;
}

void writeAllAt(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ErrnoMap::throwSystemError(errno);
        }
        data += put;
        size -= put;
        offset += put;
    }
}
} // namespace

namespace FileCopy {

bool isSparse(const struct stat& status)
{
    return qint64(status.st_blocks) * BlockSize < qint64(status.st_size);
}

ContentCopy::ContentCopy(int in, int out, qint64 size, bool sparse)
    : m_in(in), m_out(out), m_size(size), m_sparse(sparse)
{
}

// Moves to the next stretch of data of a sparse source; answers false when none is left.
bool ContentCopy::findData()
{
    const off_t data = ::lseek(m_in, off_t(m_position), SEEK_DATA);
    if (data < 0) {
        if (errno != ENXIO) // ENXIO: only a hole is left
            ErrnoMap::throwSystemError(errno);
        m_position = m_size;
        return false;
    }
    const off_t hole = ::lseek(m_in, data, SEEK_HOLE);
    if (hole < 0)
        ErrnoMap::throwSystemError(errno);
    m_position = std::min(qint64(data), m_size);
    m_dataEnd = std::min(qint64(hole), m_size);
    return m_position < m_size;
}

// Copies up to wanted bytes at the current position; answers how many (0 at the source's end).
qint64 ContentCopy::transfer(qint64 wanted)
{
    for (;;) {
        ssize_t n;
        if (m_kernelWorks) {
            loff_t from = m_position;
            loff_t to = m_position;
            n = ::copy_file_range(m_in, &from, m_out, &to, size_t(wanted), 0);
            // Pseudo files report no content to the kernel copy; some pairs of files cannot be copied that way.
            const bool refused = n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
            if (!m_copiedAny && (n == 0 || refused)) {
                m_kernelWorks = false;
                m_buffer.resize(size_t(BufferChunk));
                continue;
            }
        } else {
            n = ::pread(m_in, m_buffer.data(), size_t(std::min(wanted, BufferChunk)), off_t(m_position));
            if (n > 0)
                writeAllAt(m_out, m_buffer.data(), n, m_position);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ErrnoMap::throwSystemError(errno);
        return n;
    }
}

std::pair<qint64, qint64> ContentCopy::copyChunk(qint64 maxBytes)
{
    if (finished() || (m_sparse && m_position >= m_dataEnd && !findData()))
        return {m_position, 0};
    const qint64 end = m_sparse ? m_dataEnd : m_size;
    const qint64 offset = m_position;
    const qint64 n = transfer(std::min(maxBytes, end - m_position));
    if (n == 0) {
        m_ended = true; // the source shrank while it was copied
        return {offset, 0};
    }
    m_copiedAny = true;
    m_position += n;
    return {offset, n};
}

void ContentCopy::finish()
{
    if (m_sparse && !m_ended && ::ftruncate(m_out, off_t(m_size)) != 0)
        ErrnoMap::throwSystemError(errno);
}

void copyFile(const QString& source, const QString& dest)
{
    const int in = openFile(source, O_RDONLY);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat status {};
    if (::fstat(in, &status) != 0)
        ErrnoMap::throwSystemError(errno);
    const int out = openFile(dest, O_WRONLY | O_CREAT | O_TRUNC);
    auto closeOut = qScopeGuard([out] { ::close(out); });
    // A file that is not sparse is copied to its end, also where its size says nothing (pseudo files).
    const bool sparse = S_ISREG(status.st_mode) && isSparse(status);
    ContentCopy copy(in, out, sparse ? qint64(status.st_size) : std::numeric_limits<qint64>::max(), sparse);
    while (!copy.finished()) {
        copy.copyChunk(KernelChunk);
        EventYield::yieldIfDue();
    }
    copy.finish();
    closeOut.dismiss();
    if (::close(out) != 0 && errno != EINTR) // delayed write errors (network filesystems) show up here
        ErrnoMap::throwSystemError(errno);
}

} // namespace FileCopy
