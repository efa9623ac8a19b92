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
bool isStored(const QByteArray& name, const QByteArray& stamp)
{
    char stored[128];
    const ssize_t n = ::getxattr(name.constData(), ArchiveBit::AttributeName, stored, sizeof stored);
    return n >= 0 && QByteArray(stored, n) == stamp;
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

} // namespace ArchiveBit
