/*
 * Decides which folder is the root of a removable or network medium for a path, using prefix
 * folders at a fixed depth and fixed mount points such as those in fstab. It then checks that root
 * against a MountTable. The deepest root found by either rule wins, and isMounted treats a path on
 * no medium as mounted.
 */
#include "platform/MediaPlaces.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 maxFstabBytes = 1024 * 1024;

bool isAtOrBelow(const QString& path, const QString& folder)
{
    // The '/' keeps "/mnt/disk2" from counting as below "/mnt/disk".
    return path == folder || path.startsWith(folder + u'/');
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

MediaPlaces::MediaPlaces(QList<Prefix> prefixes, QStringList fixedMountPoints) : m_prefixes(std::move(prefixes))
{
    for (const QString& point : fixedMountPoints) {
        const QString cleaned = QDir::cleanPath(point);
        // Relative points and "/" itself are dropped, since "/" would make every path a medium.
        if (cleaned.startsWith(u'/') && cleaned != u"/"_s)
            m_fixedMountPoints.append(cleaned);
    }
}

QList<MediaPlaces::Prefix> MediaPlaces::standardPrefixes()
{
    return {{u"/media"_s, 2}, {u"/run/media"_s, 2}, {u"/mnt"_s, 1}};
}

MediaPlaces MediaPlaces::system()
{
    QFile fstab(u"/etc/fstab"_s);
    QStringList points;
    if (fstab.open(QIODevice::ReadOnly))
        points = fstabMountPoints(fstab.read(maxFstabBytes));
    return MediaPlaces(standardPrefixes(), points);
}

QStringList MediaPlaces::fstabMountPoints(const QByteArray& fstab)
{
    QStringList points;
    for (const QByteArray& rawLine : fstab.split('\n')) {
        // simplified turns tabs and runs of blanks into single blanks, so splitting on ' ' yields
        // the fstab fields: device, mount point, type.
        const QByteArray line = rawLine.simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] == "swap")
            continue;
        const QString point = MountTable::unescapeOctal(fields[1]);
        if (point.startsWith(u'/') && QDir::cleanPath(point) != u"/"_s)
            points.append(QDir::cleanPath(point));
    }
    return points;
}

MediaPlaces MediaPlaces::withMountPoints(const QStringList& mountPoints) const
{
    return MediaPlaces(m_prefixes, m_fixedMountPoints + mountPoints);
}

QString MediaPlaces::rootOf(const QString& path) const
{
    if (!path.startsWith(u'/'))
        return {};
    const QString cleaned = QDir::cleanPath(path);
    QString root;
    for (const Prefix& prefix : m_prefixes) {
        const QString folder = QDir::cleanPath(prefix.folder);
        if (!cleaned.startsWith(folder + u'/'))
            continue;
        // For "/media/ann/Stick/photos" and {"/media", 2}, rest is ann, Stick, photos and the
        // candidate is "/media/ann/Stick". "/media/ann" alone is too short and gives no root.
        const QStringList rest = cleaned.mid(folder.size() + 1).split(u'/', Qt::SkipEmptyParts);
        if (rest.size() < prefix.depth)
            continue;
        const QString candidate = folder + u'/' + rest.first(prefix.depth).join(u'/');
        if (candidate.size() > root.size())
            root = candidate;
    }
    for (const QString& point : m_fixedMountPoints)
        if (isAtOrBelow(cleaned, point) && point.size() > root.size())
            root = point;
    return root;
}

bool MediaPlaces::isMounted(const QString& path, const MountTable& mounts) const
{
    const QString root = rootOf(path);
    // A medium's root must be an existing folder and exactly a mount point; otherwise the disk is
    // taken as absent.
    return root.isEmpty() || (isFolder(root) && mounts.isMountPoint(root));
}
