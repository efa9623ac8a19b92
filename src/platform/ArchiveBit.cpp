#include "platform/ArchiveBit.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {
// The stamp that describes a file in the state st.
QByteArray stampOf(const struct stat& st)
{
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(mtimeNs) + ':' +
           QByteArray::number(qint64(st.st_size));
}

// The stamp that describes the file as it is now; empty when the file cannot be read.
QByteArray currentStamp(const QByteArray& name)
{
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 ? stampOf(st) : QByteArray();
}

bool isStored(const QByteArray& stamp, const char* stored, ssize_t length)
{
    return length >= 0 && QByteArray::fromRawData(stored, length) == stamp;
}

bool isStored(const QByteArray& name, const QByteArray& stamp)
{
    char stored[128];
    return isStored(stamp, stored, ::getxattr(name.constData(), ArchiveBit::AttributeName, stored, sizeof stored));
}
} // namespace

namespace ArchiveBit {

bool isSet(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray stamp = currentStamp(name);
    return stamp.isEmpty() || !isStored(name, stamp);
}

void clear(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray stamp = currentStamp(name);
    // Written only when it changes: writing changes the file's change time and costs a journal entry.
    if (!stamp.isEmpty() && !isStored(name, stamp))
        ::setxattr(name.constData(), AttributeName, stamp.constData(), size_t(stamp.size()), 0);
}

void clear(int fd, const struct stat& status)
{
    const QByteArray stamp = stampOf(status);
    char stored[128];
    if (!isStored(stamp, stored, ::fgetxattr(fd, AttributeName, stored, sizeof stored)))
        ::fsetxattr(fd, AttributeName, stamp.constData(), size_t(stamp.size()), 0);
}

} // namespace ArchiveBit
