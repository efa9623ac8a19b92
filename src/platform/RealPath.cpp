/*
 * Resolves paths by letting realpath handle the longest existing prefix and cleaning the missing
 * rest as text; identityOf reads device and inode through stat.
 */
#include "platform/RealPath.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace RealPath {

QString resolve(const QString& absolutePath)
{
    QString existing = absolutePath;
    QString rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(existing).constData(), resolved) != nullptr)
            return QDir::cleanPath(QFile::decodeName(resolved) + u'/' + rest);
        // Each failing round moves the last component into rest: for "/x/missing/src", "/x"
        // resolves at last and rest is "missing/src/".
        const qsizetype slash = existing.lastIndexOf(u'/');
        // Nothing below the root exists, or the path has no slash: the input is only cleaned.
        if (slash <= 0)
            return QDir::cleanPath(absolutePath);
        rest = existing.mid(slash + 1) + u'/' + rest;
        existing.truncate(slash);
    }
}

std::optional<Identity> identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

} // namespace RealPath
