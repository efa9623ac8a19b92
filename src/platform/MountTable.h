#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The mounted file systems as the kernel lists them in mountinfo, and their labels from the udev links in
// /dev/disk/by-label. A snapshot: read again to see later mounts.
class MountTable {
public:
    struct Mount {
        QString mountPoint;
        QString fsType;
        QString source; // the device or the source text of the mount
    };

    // The mounts of this process (/proc/self/mountinfo, /dev/disk/by-label).
    MountTable();
    // Reads mountInfoPath; a file that cannot be read gives an empty table.
    MountTable(const QString& mountInfoPath, QString labelFolder);
    // A table from mountinfo text (lines that do not parse are left out).
    static MountTable fromText(const QByteArray& mountInfo, QString labelFolder);

    // A path field of mountinfo or fstab, which write blank, tab, line feed and backslash as "\040", "\011",
    // "\012" and "\134".
    static QString unescapeOctal(const QByteArray& field);

    // Where removable media and network shares are mounted: /media/USER/NAME, /run/media/USER/NAME or
    // /mnt/NAME for paths at or below them, else "/". Text only: it says nothing about what is mounted.
    static QString mediaRoot(const QString& path);

    // The type of the file system that holds path ("ext4", "proc"): the mount with the longest mount point at
    // or above path's real path; empty when none is known.
    QString fileSystemTypeOf(const QString& path) const;
    // The mount point of the file system that holds path ("/" when none is known): the disk the user knows.
    QString mountPointOf(const QString& path) const;
    // Kernel and pseudo file systems (proc, sysfs, devtmpfs, cgroup, debugfs, ...): their files are views of
    // the running system, not data to back up.
    static bool isPseudoFileSystem(const QString& fsType);
    // The type of the file system that holds path when nothing there is data of the user's: a kernel or pseudo
    // file system, or any place at or below the device folder /dev (device nodes, and in containers a tmpfs),
    // whatever spelling or link leads there. Empty for an ordinary file system.
    QString systemFileSystemOf(const QString& path) const;

    // Whether a file system is mounted exactly at dir.
    bool isMountPoint(const QString& dir) const;
    // The label of the file system mounted at mountPoint; empty when it has none or nothing is mounted there.
    QString label(const QString& mountPoint) const;
    // The mount point of a mounted file system with this label (exact case); empty when none is mounted.
    QString mountPointOfLabel(const QString& label) const;
    // The mount points of every mounted file system with this label, in the order they were mounted; a mount
    // point that a later mount hides is left out.
    QStringList mountPointsOfLabel(const QString& label, Qt::CaseSensitivity cs) const;

    const QList<Mount>& mounts() const { return m_mounts; }

private:
    void parse(const QByteArray& mountInfo);
    // The mount with the longest mount point at or above path's real path; nullptr when none.
    const Mount* mountHolding(const QString& path) const;
    // The mount at mountPoint (the last one mounted there hides the earlier ones); nullptr when none.
    const Mount* mountAt(const QString& mountPoint) const;
    // Label per canonical device path, from the links in the label folder.
    QList<std::pair<QString, QString>> labelLinks() const;

    QList<Mount> m_mounts;
    QString m_labelFolder;
};
