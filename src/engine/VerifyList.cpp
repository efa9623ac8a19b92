#include "engine/VerifyList.h"

#include "engine/cBackupFile.h"
#include "platform/ErrnoMap.h"
#include "platform/TempFiles.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The largest record read back; an object text holds four paths at most.
constexpr qint64 MaxRecordBytes = 1 << 20;

bool readExactly(int fd, char* data, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, data, size_t(length), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        length -= got;
        offset += got;
    }
    return true;
}
} // namespace

VerifyList::VerifyList() : m_path(TempFiles::create())
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(m_path).constData());
        ErrnoMap::throwSystemError(err);
    }
}

VerifyList::~VerifyList()
{
    ::close(m_fd);
    ::unlink(QFile::encodeName(m_path).constData());
}

void VerifyList::append(const cBackupFile& file)
{
    cBackupFile entry = file;
    entry.CryptionPassword.clear();
    const QByteArray text = entry.GetObjectAsString().toUtf8();
    QByteArray record(4, '\0');
    qToLittleEndian<qint32>(qint32(text.size() - 1), record.data());
    record += text;
    const ssize_t written = ::write(m_fd, record.constData(), size_t(record.size()));
    if (written != record.size()) {
        const int err = written < 0 ? errno : ENOSPC;
        // A record written in part would shift every later one: cut it off again.
        if (::ftruncate(m_fd, m_size) != 0) {
        }
        ErrnoMap::throwSystemError(err);
    }
    m_size += written;
}

void VerifyList::rewind()
{
    m_readPosition = 0;
}

std::optional<QString> VerifyList::next()
{
    char lengthBytes[4];
    if (!readExactly(m_fd, lengthBytes, 4, m_readPosition))
        return std::nullopt;
    const qint64 length = qint64(qFromLittleEndian<qint32>(lengthBytes)) + 1;
    if (length < 1 || length > MaxRecordBytes)
        return std::nullopt;
    QByteArray text(length, Qt::Uninitialized);
    if (!readExactly(m_fd, text.data(), length, m_readPosition + 4))
        return std::nullopt;
    m_readPosition += 4 + length;
    return QString::fromUtf8(text);
}
