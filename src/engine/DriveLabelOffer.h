#pragma once

#include "platform/BlockDeviceInfo.h"

#include <QString>
#include <optional>

class AppContext;

// A destination chosen on a local disk or stick, which may follow the medium by its label instead of the place
// where it happens to be mounted.
struct DriveLabelOffer {
    QString mountPoint; // where the medium is mounted now
    QString device;     // its block device ("/dev/sdb1")
    QString label;      // its label now ("" for none)
    QString pathBelow;  // the destination below the mount point, without a leading "/" ("" for the root)
    LabelLimit limit;   // the longest label its file system takes
};

// Whether to ask for the destination: only when "drivenamechange" was never ticked, and only for a file system on
// a removable or fixed local disk other than the system's root (a network share, a disc, memory or kernel file
// systems are not asked for). The destination is a path as chosen in the folder dialog.
std::optional<DriveLabelOffer> driveLabelOffer(AppContext& ctx, const QString& destination);

// Gives the medium the label (unless it carries it already) and returns the label it carries afterwards, as read
// back from the medium; when the label could not be set the user is told why, and the old label (or "") comes
// back.
QString applyDriveLabel(AppContext& ctx, const DriveLabelOffer& offer, const QString& label);

// The destination that follows the medium: "[LABEL]/path below the mount point".
QString labelledDestination(const QString& label, const DriveLabelOffer& offer);
