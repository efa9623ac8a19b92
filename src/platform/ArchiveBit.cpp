#include "platform/ArchiveBit.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {
// The stamp that describes the file as it is now; empty when the file cannot be read.
QByteArray currentStamp(const QByteArray& name)
{
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return {};
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(mtimeNs) + ':' +
           QByteArray::number(qint64(st.st_size));
}
} // namespace

namespace ArchiveBit {

bool isSet(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray stamp = currentStamp(name);
    if (stamp.isEmpty())
        return true;
    char stored[128];
    const ssize_t n = ::getxattr(name.constData(), AttributeName, stored, sizeof stored);
    return n < 0 || QByteArray(stored, n) != stamp;
}

void clear(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray stamp = currentStamp(name);
    if (!stamp.isEmpty())
        ::setxattr(name.constData(), AttributeName, stamp.constData(), size_t(stamp.size()), 0);
}

} // namespace ArchiveBit
