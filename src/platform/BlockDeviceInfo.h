#pragma once

#include "platform/MountTable.h"

#include <QString>
#include <optional>

// What kind of medium holds a mounted file system.
enum class MediumKind {
    Removable, // a block device the kernel marks removable (USB sticks, card readers)
    Fixed,     // any other local block device (internal and most external disks)
    Optical,   // CD, DVD, Blu-ray
    Network,   // a share of another computer
    Other,     // memory and kernel file systems, images mounted through FUSE, ...
};

// The longest label a file system type takes, in characters or in bytes of its UTF-8 form.
struct LabelLimit {
    int length = 11;
    bool inBytes = true;
    // Whether label fits within the limit.
    bool fits(const QString& label) const;
};

// The kernel's view of block devices (/sys/class/block), for the medium behind a mount.
class BlockDeviceInfo {
public:
    explicit BlockDeviceInfo(QString blockFolder = QStringLiteral("/sys/class/block"));

    // The kind of medium the mount lies on: from its file-system type and source, and for a local device from
    // the removable flag of its disk.
    MediumKind kindOf(const MountTable::Mount& mount) const;
    // The mount that holds path (the last one mounted at its mount point); nothing when no mount is known.
    static std::optional<MountTable::Mount> mountHolding(const MountTable& mounts, const QString& path);

    static bool isNetworkFileSystem(const QString& fsType);
    // The label limit of a file-system type; unknown types get the narrowest common one (11).
    static LabelLimit labelLimit(const QString& fsType);

private:
    QString m_blockFolder;
};
