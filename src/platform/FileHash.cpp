/*
 * Computes the MD5 digest of a file's content by reading it in chunks into Md5Hash::Stream,
 * through a descriptor from the injected opener. When the opener fails, digestOf copies the file
 * to a temporary file with FileCopy and hashes that copy instead. Scope guards remove that copy
 * and close the descriptor whether hashing returns or throws. The optional betweenChunks callback
 * runs once per copied chunk and once per hashed chunk, both through chunkDone.
 */
#include "platform/FileHash.h"

#include "platform/ErrnoMap.h"
#include "platform/FileCopy.h"
#include "platform/RetryInterrupted.h"
#include "platform/TempFiles.h"
#include "util/Md5Hash.h"
#include "util/QvError.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

int FileHash::openForReading(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return retryInterrupted([&] { return ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
}

FileHash::FileHash(Opener opener, std::function<void()> betweenChunks)
    : m_open(std::move(opener)), m_betweenChunks(std::move(betweenChunks))
{
}

void FileHash::chunkDone()
{
    if (m_betweenChunks)
        m_betweenChunks();
}

QByteArray FileHash::digestOf(const QString& path)
{
    int fd = m_open(path);
    QString tempCopy;
    // The guard is set before any copy is made, so a temporary copy is removed on every exit; an
    // empty name means no copy was made.
    const auto removeCopy = qScopeGuard([&tempCopy] {
        if (!tempCopy.isEmpty())
            QFile::remove(tempCopy);
    });
    if (fd < 0) {
        // Hash a copy instead; a failing copy reports its own error.
        tempCopy = TempFiles::create();
        // The progress callback ignores the byte counts and always answers true, so the copy is
        // never stopped from here; it only gives betweenChunks a turn per copied chunk.
        FileCopy::copyFile(path, tempCopy, [this](qint64, qint64) {
            chunkDone();
            return true;
        });
        fd = m_open(tempCopy);
        if (fd < 0)
            throw QvError(QvErr::FailedStep, u"File could not be read: "_s + path);
    }
    // Set only once fd holds a valid descriptor, from the first or the second open.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    return hashOpenFile(fd, path);
}

QByteArray FileHash::hashOpenFile(int fd, const QString& path)
{
    struct stat info {};
    qsizetype bufferSize = ChunkSize;
    // A file smaller than a chunk gets a buffer of its own size, but at least 4096 bytes: 1000
    // bytes gives 4096, 100 KiB gives 102400; a larger file or a failing fstat keeps 262144. The
    // loop reads until end of file whatever the size, so a file that grows is still hashed in
    // full.
    if (::fstat(fd, &info) == 0 && info.st_size < ChunkSize)
        bufferSize = qMax<qsizetype>(info.st_size, 4096);
    QByteArray buffer(bufferSize, Qt::Uninitialized);

    Md5Hash::Stream md5;
    for (;;) {
        const ssize_t got =
            retryInterrupted([&] { return ::read(fd, buffer.data(), static_cast<size_t>(bufferSize)); });
        if (got < 0)
            throw QvError(ErrnoMap::toErrorNumber(errno), u"File could not be read: "_s + path);
        // A read of 0 bytes is end of file; an empty file yields the digest of no bytes.
        if (got == 0)
            break;
        md5.add(buffer.constData(), got);
        chunkDone();
    }
    return md5.digest();
}
