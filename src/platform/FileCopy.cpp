#include "platform/FileCopy.h"

#include "platform/ErrnoMap.h"
#include "util/EventYield.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
constexpr size_t KernelChunk = 8u << 20;   // per copy_file_range call
constexpr size_t BufferChunk = 256u << 10; // per read/write round

int openFile(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ErrnoMap::systemError(errno);
    return fd;
}

// Copies with the kernel. Returns false, with nothing copied, where this pair of files cannot be copied that
// way (no support, different filesystems on older kernels, pseudo files that report no content).
bool kernelCopy(int in, int out)
{
    bool copiedAny = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, KernelChunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (!copiedAny && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP))
                return false;
            throw ErrnoMap::systemError(errno);
        }
        if (n == 0)
            return copiedAny;
        copiedAny = true;
        EventYield::yieldIfDue();
    }
}

void bufferCopy(int in, int out)
{
    const auto buffer = std::make_unique<char[]>(BufferChunk);
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), BufferChunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoMap::systemError(errno);
        }
        if (got == 0)
            return;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.get() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw ErrnoMap::systemError(errno);
            }
            done += put;
        }
        EventYield::yieldIfDue();
    }
}
} // namespace

namespace FileCopy {

void copyFile(const QString& source, const QString& dest)
{
    const int in = openFile(source, O_RDONLY);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    const int out = openFile(dest, O_WRONLY | O_CREAT | O_TRUNC);
    auto closeOut = qScopeGuard([out] { ::close(out); });
    if (!kernelCopy(in, out))
        bufferCopy(in, out);
    closeOut.dismiss();
    if (::close(out) != 0 && errno != EINTR) // delayed write errors (network filesystems) show up here
        throw ErrnoMap::systemError(errno);
}

} // namespace FileCopy
