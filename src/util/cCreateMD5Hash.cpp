#include "util/cCreateMD5Hash.h"

#include "platform/ErrnoMap.h"
#include "platform/FileCopy.h"
#include "platform/TempFiles.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QFile>
#include <QScopeGuard>

#include <nettle/md5.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

struct cCreateMD5Hash::Stream::State {
    md5_ctx md5;
};

cCreateMD5Hash::Stream::Stream() : m_state(std::make_unique<State>())
{
    md5_init(&m_state->md5);
}

cCreateMD5Hash::Stream::~Stream() = default;

void cCreateMD5Hash::Stream::add(const char* data, qint64 size)
{
    md5_update(&m_state->md5, static_cast<size_t>(size), reinterpret_cast<const uint8_t*>(data));
}

QByteArray cCreateMD5Hash::Stream::digest()
{
    QByteArray digest(MD5_DIGEST_SIZE, Qt::Uninitialized);
    md5_digest(&m_state->md5, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

int cCreateMD5Hash::openForReading(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

cCreateMD5Hash::cCreateMD5Hash(Opener opener) : m_open(std::move(opener)) {}

QByteArray cCreateMD5Hash::fctGetHashOfFile(const QString& path)
{
    int fd = m_open(path);
    QString tempCopy;
    const auto removeCopy = qScopeGuard([&tempCopy] {
        if (!tempCopy.isEmpty())
            QFile::remove(tempCopy);
    });
    if (fd < 0) {
        // Hash a copy instead; a failing copy reports its own error.
        tempCopy = TempFiles::create();
        FileCopy::copyFile(path, tempCopy);
        fd = m_open(tempCopy);
        if (fd < 0)
            throw QvError(QvErr::FailedStep, u"File could not be read: "_s + path);
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    return hashOpenFile(fd, path);
}

QByteArray cCreateMD5Hash::hashOpenFile(int fd, const QString& path)
{
    struct stat info {};
    qsizetype bufferSize = ChunkSize;
    if (::fstat(fd, &info) == 0 && info.st_size < ChunkSize)
        bufferSize = qMax<qsizetype>(info.st_size, 4096);
    QByteArray buffer(bufferSize, Qt::Uninitialized);

    Stream md5;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), static_cast<size_t>(bufferSize));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw QvError(ErrnoMap::toErrorNumber(errno), u"File could not be read: "_s + path);
        }
        if (got == 0)
            break;
        md5.add(buffer.constData(), got);
        EventYield::yieldIfDue();
    }
    return md5.digest();
}
