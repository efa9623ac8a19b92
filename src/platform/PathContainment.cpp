/*
 * Decides path containment twice. It first compares resolved path text, then compares device and
 * inode of outer against inner and each of its parent folders. The second test catches bind mounts
 * and other spellings that text alone misses.
 */
#include "platform/PathContainment.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
bool atOrBelowText(const QString& inner, const QString& outer)
{
    if (outer == u"/"_s)
        return inner.startsWith(u'/');
    // The added "/" keeps "/x/srcfoo" from counting as below "/x/src".
    return inner == outer || inner.startsWith(outer + u'/');
}

bool identity(const QString& path, dev_t& device, ino_t& inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}
} // namespace

namespace PathContainment {

QString resolved(const QString& path)
{
    if (!path.startsWith(u'/'))
        return QDir::cleanPath(path);
    // Resolve the longest existing leading part as the file system does ("link/.." leads where the link's
    // target is); what does not exist yet is appended with ".", ".." and "//" taken out.
    QString existing = path;
    QString rest;
    // For "/x/link/new/f", where only "/x/link" exists and links to "/x/src", realpath fails
    // twice, rest becomes "new/f/", and the result is "/x/src/new/f".
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(QFile::encodeName(existing).constData(), buffer))
            return QDir::cleanPath(QFile::decodeName(buffer) + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        // A top-level part that does not exist leaves nothing to resolve, so the path is only
        // cleaned.
        if (slash <= 0)
            return QDir::cleanPath(path);
        rest = existing.mid(slash + 1) + u'/' + rest;
        existing.truncate(slash);
    }
}

bool isAtOrBelow(const QString& inner, const QString& outer)
{
    const QString innerPath = resolved(inner);
    const QString outerPath = resolved(outer);
    if (atOrBelowText(innerPath, outerPath))
        return true;
    dev_t outerDevice = 0;
    ino_t outerInode = 0;
    // When outer cannot be stat'ed, no identity match is possible, and the text test above has
    // already failed.
    if (!identity(outerPath, outerDevice, outerInode))
        return false;
    for (QString folder = innerPath; folder.startsWith(u'/');) {
        dev_t device = 0;
        ino_t inode = 0;
        if (identity(folder, device, inode) && device == outerDevice && inode == outerInode)
            return true;
        if (folder == u"/"_s)
            break;
        const qsizetype slash = folder.lastIndexOf(u'/');
        // A parent at index 0 is the root, so "/x" steps to "/", which is checked once before the
        // loop breaks.
        folder = slash == 0 ? u"/"_s : folder.left(slash);
    }
    return false;
}

bool overlap(const QString& a, const QString& b)
{
    return isAtOrBelow(a, b) || isAtOrBelow(b, a);
}

} // namespace PathContainment
