#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class MountTable;

// The folders whose content comes and goes with a disk: where removable media and network shares are
// mounted (/media/USER/NAME, /run/media/USER/NAME, /mnt/NAME) and the mount points that /etc/fstab names.
// While such a disk is not mounted its folder is empty or missing; a backup must neither read that as "every
// file was deleted" nor write into it.
class MediaPlaces {
public:
    // A folder below which media are mounted at a fixed depth: {"/media", 2} is /media/USER/NAME.
    struct Prefix {
        QString folder;
        int depth = 1;
    };

    MediaPlaces(QList<Prefix> prefixes, QStringList fixedMountPoints);

    // The usual prefixes, without fstab.
    static QList<Prefix> standardPrefixes();
    // The usual prefixes and the mount points of /etc/fstab.
    static MediaPlaces system();
    // The mount points that fstab text names ("/" and swap left out).
    static QStringList fstabMountPoints(const QByteArray& fstab);

    // These places and the given mount points besides.
    MediaPlaces withMountPoints(const QStringList& mountPoints) const;

    // The medium's root at or above path (the deepest that holds it); empty when path is on no medium or
    // is not absolute. Text only: it says nothing about what is mounted.
    QString rootOf(const QString& path) const;
    // False when path lies on a medium whose root is not a mounted file system.
    bool isMounted(const QString& path, const MountTable& mounts) const;

private:
    QList<Prefix> m_prefixes;
    QStringList m_fixedMountPoints; // cleaned, without trailing "/"
};
