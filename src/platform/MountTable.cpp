/*
 * Parses mountinfo text into a list of mounts (mount point, type, source) kept in kernel order,
 * and answers questions over it: which mount holds a path, whether a folder is a mount point, and
 * which mounts carry a given label. Labels come from the links in the label folder, resolved to
 * device paths and matched against each mount's resolved source. Where several mounts share a
 * mount point, the last one in the list is the visible one, and every lookup keeps that rule.
 */
#include "platform/MountTable.h"

#include "platform/MediaPlaces.h"
#include "platform/PathContainment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// mountinfo is small; a larger file is not one.
constexpr qint64 maxMountInfoBytes = 16 * 1024 * 1024;

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// udev names the label links with unsafe bytes as "\xHH" ("My\x20Stick").
QString unescapeUdev(const QString& name)
{
    const QByteArray raw = name.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // "\x" needs two hex digits after it, so My\x20Stick gives the byte 0x20 and thus "My
        // Stick". Anything else is copied as it is.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x' && hexValue(raw[i + 2]) >= 0 &&
            hexValue(raw[i + 3]) >= 0) {
            bytes += char(hexValue(raw[i + 2]) * 16 + hexValue(raw[i + 3]));
            i += 3;
        } else {
            bytes += raw[i];
        }
    }
    // The bytes are decoded as UTF-8 only at the end, so escaped bytes of one multi-byte character
    // join again.
    return QString::fromUtf8(bytes);
}

// The device behind a path with its links resolved; the path itself when it does not exist.
QString canonicalDevice(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Resolving links lets a link under /dev/disk and the device node it names compare equal.
    return canonical.isEmpty() ? path : canonical;
}
} // namespace

MountTable::MountTable() : MountTable(u"/proc/self/mountinfo"_s, u"/dev/disk/by-label"_s) {}

MountTable::MountTable(const QString& mountInfoPath, QString labelFolder) : m_labelFolder(std::move(labelFolder))
{
    QFile file(mountInfoPath);
    // An empty path reads nothing, which lets fromText start from an empty table.
    if (!mountInfoPath.isEmpty() && file.open(QIODevice::ReadOnly))
        parse(file.read(maxMountInfoBytes));
}

MountTable MountTable::fromText(const QByteArray& mountInfo, QString labelFolder)
{
    MountTable table(QString(), std::move(labelFolder));
    table.parse(mountInfo);
    return table;
}

// mountinfo writes blank, tab, line feed and backslash in paths as "\040", "\011", "\012" and "\134".
QString MountTable::unescapeOctal(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            // Three octal digits make one byte: \040 is (0<<6)|(4<<3)|0 = 32, a blank.
            bytes += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return QString::fromUtf8(bytes);
}

void MountTable::parse(const QByteArray& mountInfo)
{
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue": mount point in
    // field 5; after the optional fields and "-" come the file-system type and the source.
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Six fixed fields, the "-", the type, the source and the super options make at least ten
        // fields.
        if (fields.size() < 10)
            continue;
        // The optional fields begin at index 6, so the search for "-" starts there; the type and
        // the source follow it.
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        m_mounts.append({QDir::cleanPath(unescapeOctal(fields[4])), unescapeOctal(fields[separator + 1]),
                         unescapeOctal(fields[separator + 2])});
    }
}

QString MountTable::mediaRoot(const QString& path)
{
    const QString root = MediaPlaces(MediaPlaces::standardPrefixes(), {}).rootOf(path);
    // A path on no medium is answered with the root folder.
    return root.isEmpty() ? u"/"_s : root;
}

const MountTable::Mount* MountTable::mountAt(const QString& mountPoint) const
{
    const QString wanted = QDir::cleanPath(mountPoint);
    // Searching from the end finds the last mount at that point, the one that hides the others.
    for (qsizetype i = m_mounts.size() - 1; i >= 0; --i) {
        if (m_mounts[i].mountPoint == wanted)
            return &m_mounts[i];
    }
    return nullptr;
}

const MountTable::Mount* MountTable::mountHolding(const QString& path) const
{
    const QString real = PathContainment::resolved(path);
    const Mount* best = nullptr;
    for (const Mount& mount : m_mounts) {
        // The '/' check keeps /home from holding /home2, and the root mount holds every path. For
        // /home/ann with mounts at / and /home, /home is longer and wins.
        const bool holds =
            mount.mountPoint == u"/"_s || real == mount.mountPoint || real.startsWith(mount.mountPoint + u'/');
        // Of equal mount points the later one hides the earlier.
        if (holds && (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    return best;
}

QString MountTable::fileSystemTypeOf(const QString& path) const
{
    const Mount* mount = mountHolding(path);
    return mount ? mount->fsType : QString();
}

QString MountTable::mountPointOf(const QString& path) const
{
    const Mount* mount = mountHolding(path);
    return mount ? mount->mountPoint : u"/"_s;
}

bool MountTable::isPseudoFileSystem(const QString& fsType)
{
    static const QStringList pseudo = {u"proc"_s,    u"sysfs"_s,       u"devtmpfs"_s, u"devpts"_s,     u"cgroup"_s,
                                       u"cgroup2"_s, u"debugfs"_s,     u"tracefs"_s,  u"securityfs"_s, u"bpf"_s,
                                       u"pstore"_s,  u"configfs"_s,    u"efivarfs"_s, u"mqueue"_s,     u"hugetlbfs"_s,
                                       u"fusectl"_s, u"binfmt_misc"_s, u"autofs"_s,   u"rpc_pipefs"_s, u"nsfs"_s};
    return pseudo.contains(fsType);
}

QString MountTable::systemFileSystemOf(const QString& path) const
{
    const QString fsType = fileSystemTypeOf(path);
    // A pseudo type is answered wherever it is mounted.
    if (isPseudoFileSystem(fsType))
        return fsType;
    if (PathContainment::isAtOrBelow(path, u"/dev"_s))
        return fsType.isEmpty() ? u"devtmpfs"_s : fsType;
    return {};
}

bool MountTable::isMountPoint(const QString& dir) const
{
    if (dir.isEmpty())
        return false;
    if (mountAt(dir))
        return true;
    // A path through a symbolic link (/media -> /run/media) names the same mount.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return !canonical.isEmpty() && mountAt(canonical);
}

QList<std::pair<QString, QString>> MountTable::labelLinks() const
{
    QList<std::pair<QString, QString>> links;
    // The label links point at device nodes, which QDir lists under System rather than Files.
    const QFileInfoList entries = QDir(m_labelFolder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString device = entry.canonicalFilePath();
        if (!device.isEmpty())
            links.append({device, unescapeUdev(entry.fileName())});
    }
    return links;
}

QString MountTable::label(const QString& mountPoint) const
{
    const Mount* mount = mountAt(mountPoint);
    // Only a source that is a path can be a device; other sources have no label.
    if (!mount || !mount->source.startsWith(u'/'))
        return {};
    const QString device = canonicalDevice(mount->source);
    for (const auto& [linkDevice, linkLabel] : labelLinks()) {
        if (linkDevice == device)
            return linkLabel;
    }
    return {};
}

QString MountTable::mountPointOfLabel(const QString& label) const
{
    // The first such mount in kernel order, matched case-sensitively.
    return mountPointsOfLabel(label, Qt::CaseSensitive).value(0);
}

QStringList MountTable::mountPointsOfLabel(const QString& label, Qt::CaseSensitivity cs) const
{
    QStringList mountPoints;
    if (label.isEmpty())
        return mountPoints;
    QStringList devices;
    for (const auto& [device, linkLabel] : labelLinks()) {
        if (linkLabel.compare(label, cs) == 0)
            devices.append(device);
    }
    for (const Mount& mount : m_mounts) {
        // Skipped here are sources that are no device path, mount points already listed, mounts
        // hidden by a later one at the same point, and devices without this label.
        if (!mount.source.startsWith(u'/') || mountPoints.contains(mount.mountPoint) ||
            mountAt(mount.mountPoint) != &mount || !devices.contains(canonicalDevice(mount.source)))
            continue;
        mountPoints.append(mount.mountPoint);
    }
    return mountPoints;
}
