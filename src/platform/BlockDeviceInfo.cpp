/*
 * Classifies a mount by the medium behind it and gives each file-system type its label limit.
 * kindOf decides from the mount's type and source first, and only for a /dev source reads the
 * kernel's block-device folder. That folder is given to the constructor, so a different tree can
 * be read in its place.
 */
#include "platform/BlockDeviceInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// QString::size counts UTF-16 units. For example, "é" counts 1 as characters but 2 in bytes, so
// ext4's 16-byte limit takes eight such letters.
bool LabelLimit::fits(const QString& label) const
{
    return (inBytes ? label.toUtf8().size() : label.size()) <= length;
}

BlockDeviceInfo::BlockDeviceInfo(QString blockFolder) : m_blockFolder(std::move(blockFolder)) {}

bool BlockDeviceInfo::isNetworkFileSystem(const QString& fsType)
{
    static const QStringList network = {u"nfs"_s,         u"nfs4"_s,        u"cifs"_s,          u"smb3"_s,
                                        u"smbfs"_s,       u"ncpfs"_s,       u"afs"_s,           u"ceph"_s,
                                        u"glusterfs"_s,   u"9p"_s,          u"davfs"_s,         u"fuse.sshfs"_s,
                                        u"fuse.rclone"_s, u"fuse.davfs2"_s, u"fuse.glusterfs"_s};
    return network.contains(fsType);
}

LabelLimit BlockDeviceInfo::labelLimit(const QString& fsType)
{
    if (fsType == u"ext2"_s || fsType == u"ext3"_s || fsType == u"ext4"_s)
        return {16, true};
    if (fsType == u"ntfs"_s || fsType == u"ntfs3"_s || fsType == u"fuseblk"_s)
        return {128, false};
    if (fsType == u"btrfs"_s)
        return {255, true};
    if (fsType == u"xfs"_s)
        return {12, true};
    // vfat, exfat (its format allows 11 characters; longer labels are not read everywhere) and what is unknown.
    return {11, fsType != u"exfat"_s};
}

// The list is scanned from the end, so of several mounts stacked on one mount point the latest
// one, which is in effect, is chosen.
std::optional<MountTable::Mount> BlockDeviceInfo::mountHolding(const MountTable& mounts, const QString& path)
{
    const QString mountPoint = mounts.mountPointOf(path);
    const QList<MountTable::Mount>& all = mounts.mounts();
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (all[i].mountPoint == mountPoint)
            return all[i];
    }
    return std::nullopt;
}

// The checks run in order: a network type or a "//" source decides first, then the optical types,
// and only /dev sources reach sysfs. Example: /dev/sdb1 gives the name sdb1, whose folder holds a
// partition entry, so the flag is read from its disk folder sdb. A removable file that cannot be
// read counts as Fixed.
MediumKind BlockDeviceInfo::kindOf(const MountTable::Mount& mount) const
{
    if (isNetworkFileSystem(mount.fsType) || mount.source.startsWith(u"//"_s))
        return MediumKind::Network;
    if (mount.fsType == u"iso9660"_s || mount.fsType == u"udf"_s)
        return MediumKind::Optical;
    if (!mount.source.startsWith(u"/dev/"_s))
        return MediumKind::Other;
    // /dev/mapper/NAME and /dev/disk/by-*/NAME are links to the kernel's name (dm-0, sdb1).
    const QString device = QFileInfo(mount.source).canonicalFilePath();
    const QString name = QFileInfo(device.isEmpty() ? mount.source : device).fileName();
    const QString entry = QFileInfo(m_blockFolder + u'/' + name).canonicalFilePath();
    if (name.isEmpty() || entry.isEmpty())
        return MediumKind::Other;
    if (name.startsWith(u"sr"_s))
        return MediumKind::Optical;
    // A partition's folder lies inside its disk's folder, which carries the flag.
    QDir disk(entry);
    if (QFileInfo::exists(entry + u"/partition"_s))
        disk.cdUp();
    QFile removable(disk.filePath(u"removable"_s));
    if (removable.open(QIODevice::ReadOnly) && removable.read(1) == "1")
        return MediumKind::Removable;
    return MediumKind::Fixed;
}
