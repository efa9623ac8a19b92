#include "platform/FileCopy.h"

#include "platform/Descriptor.h"
#include "platform/ErrnoMap.h"
#include "platform/FaultInjection.h"
#include "platform/RetryInterrupted.h"
#include "platform/WriteAll.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr qint64 KernelChunk = 8 << 20;   // per copy_file_range call of copyFile
constexpr qint64 BufferChunk = 256 << 10; // per read/write round
constexpr qint64 BlockSize = 512;         // the unit of st_blocks

// The content of one open file copied into another, chunk by chunk, each byte to the same offset. Only the
// data of a sparse source is copied; its holes stay unwritten. out must be empty.
class ContentCopy {
public:
    ContentCopy(int in, int out, qint64 size, bool sparse) : m_in(in), m_out(out), m_size(size), m_sparse(sparse) {}

    // Whether everything is copied (also when the source ended early).
    bool finished() const { return m_ended || m_position >= m_size; }
    // Copies the next chunk of at most maxBytes; answers its offset and length (length 0 when nothing was left).
    std::pair<qint64, qint64> copyChunk(qint64 maxBytes);
    // Gives the copy the source's size where the source ends in a hole.
    void finish();

private:
    bool findData();
    qint64 transfer(qint64 wanted);

    int m_in;
    int m_out;
    qint64 m_size;
    bool m_sparse;
    qint64 m_position = 0;
    qint64 m_dataEnd = 0; // end of the stretch of data being copied (sparse sources)
    bool m_ended = false;
    bool m_kernelWorks = true;
    bool m_copiedAny = false;
    std::vector<char> m_buffer;
};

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
            n = retryInterrupted([&] { return ::copy_file_range(m_in, &from, m_out, &to, size_t(wanted), 0); });
            // Pseudo files report no content to the kernel copy; some pairs of files cannot be copied that way.
            const bool refused = n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
            if (!m_copiedAny && (n == 0 || refused)) {
                m_kernelWorks = false;
                m_buffer.resize(size_t(BufferChunk));
                continue;
            }
        } else {
            n = retryInterrupted([&] {
                return ::pread(m_in, m_buffer.data(), size_t(std::min(wanted, BufferChunk)), off_t(m_position));
            });
            if (n > 0)
                if (const int err = writeAll(m_out, m_buffer.data(), n, m_position))
                    ErrnoMap::throwSystemError(err);
        }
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
} // namespace

namespace FileCopy {

bool isSparse(const struct stat& status)
{
    return qint64(status.st_blocks) * BlockSize < qint64(status.st_size);
}

bool copyContent(int in, int out, qint64 size, bool sparse, qint64 chunkBytes, const QString& place,
                 const Progress& progress)
{
    ContentCopy copy(in, out, size, sparse);
    while (!copy.finished()) {
        if (const int injected = FaultInjection::failure(FaultInjection::Point::CopyChunk, place))
            ErrnoMap::throwSystemError(injected);
        const auto [offset, length] = copy.copyChunk(chunkBytes);
        if (progress && !progress(offset, length))
            return false;
    }
    copy.finish();
    return true;
}

int openTarget(const QString& path, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        retryInterrupted([&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode); });
    if (fd < 0)
        ErrnoMap::throwSystemError(errno);
    return fd;
}

qint64 readUpTo(int fd, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = retryInterrupted([&] { return ::read(fd, data + done, size_t(size - done)); });
        if (got < 0)
            ErrnoMap::throwSystemError(errno);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void closeWritten(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        ErrnoMap::throwSystemError(errno);
}

void startWriteback(int fd, qint64 offset, qint64 length)
{
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

bool copyFile(const QString& source, const QString& dest, const Progress& progress)
{
    const QByteArray sourceName = QFile::encodeName(source);
    const OwnedDescriptor in(retryInterrupted([&] { return ::open(sourceName.constData(), O_RDONLY | O_CLOEXEC); }));
    if (in.get() < 0)
        ErrnoMap::throwSystemError(errno);
    struct stat status {};
    if (::fstat(in.get(), &status) != 0)
        ErrnoMap::throwSystemError(errno);
    OwnedDescriptor out(openTarget(dest, 0666));
    // A file that is not sparse is copied to its end, also where its size says nothing (pseudo files).
    const bool sparse = S_ISREG(status.st_mode) && isSparse(status);
    if (!copyContent(in.get(), out.get(), sparse ? qint64(status.st_size) : std::numeric_limits<qint64>::max(), sparse,
                     KernelChunk, dest, progress))
        return false;
    closeWritten(out.release());
    return true;
}

} // namespace FileCopy
