#pragma once

#include <QString>
#include <QStringList>

class MountTable;

// A destination that follows a medium by its label instead of where it happens to be mounted: "[LABEL]/path".
struct LabelledDestination {
    QString destination;       // the destination to use: the medium's mount point + "/" + path, or as given
    QStringList otherCarriers; // mount points of further mounted media with the same label (not used)
};

// The label of a destination of the form "[LABEL]/path" (the text between "[" and the first "]"); empty when
// the destination has no label form or names the remote backup area ("[Remote Backup]", case ignored).
QString volumeLabelOf(const QString& destination);

// Resolves "[LABEL]/path" to the mount point of the first mounted file system (in mount order) whose label is
// LABEL, case ignored. A destination without a label, or whose medium is not mounted, stays as it is (the run
// then reports it as not available).
LabelledDestination resolveVolumeLabel(const QString& destination, const MountTable& mounts);
