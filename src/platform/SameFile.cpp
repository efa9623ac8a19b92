#include "platform/SameFile.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace {
// The path without empty and "." parts; ".." stays, as only the file system knows where it leads.
QString withoutEmptyParts(const QString& path)
{
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    const QString joined = parts.join(u'/');
    return path.startsWith(u'/') ? u'/' + joined : joined;
}
} // namespace

bool isSameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return withoutEmptyParts(a) == withoutEmptyParts(b);
}
