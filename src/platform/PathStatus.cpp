#include "platform/PathStatus.h"

#include <QFile>

#include <cerrno>

namespace {
bool statOf(const QString& path, PathStatus::Links links, struct stat& st)
{
    const QByteArray name = QFile::encodeName(path);
    return (links == PathStatus::Links::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0;
}
} // namespace

namespace PathStatus {

bool exists(const QString& path)
{
    struct stat st {};
    return statOf(path, Links::NoFollow, st);
}

bool isMissing(const QString& path)
{
    struct stat st {};
    return !statOf(path, Links::NoFollow, st) && errno == ENOENT;
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return statOf(path, Links::Follow, st) && S_ISDIR(st.st_mode);
}

bool regularFileStatus(const QString& path, Links links, struct stat& st)
{
    return statOf(path, links, st) && S_ISREG(st.st_mode);
}

qint64 sizeOf(const QString& path)
{
    struct stat st {};
    return statOf(path, Links::Follow, st) ? qint64(st.st_size) : 0;
}

} // namespace PathStatus
