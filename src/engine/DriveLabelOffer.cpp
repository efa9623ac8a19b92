/*
 * Decides whether a chosen destination lies on a local medium whose label could stand for it, and
 * gathers its mount point, device, current label and the path below the mount. The resulting offer
 * feeds both applyDriveLabel, which sets and reads back the label, and labelledDestination, which
 * builds "[LABEL]/..." from it.
 */
#include "engine/DriveLabelOffer.h"

#include "engine/AppContext.h"
#include "platform/PathContainment.h"
#include "store/Setting.h"

using namespace Qt::StringLiterals;

std::optional<DriveLabelOffer> driveLabelOffer(AppContext& ctx, const QString& destination)
{
    // A destination that is not absolute cannot be looked up in the mount table.
    if (ctx.settings.isOn(Setting::DriveNameChange) || !destination.startsWith(u'/'))
        return std::nullopt;
    const MountTable mounts = ctx.mounts();
    const std::optional<MountTable::Mount> mount = BlockDeviceInfo::mountHolding(mounts, destination);
    // The system's own disk stays where it is: only media mounted elsewhere can move.
    if (!mount || mount->mountPoint == u"/"_s)
        return std::nullopt;
    const MediumKind kind = ctx.blockDevices.kindOf(*mount);
    if (kind != MediumKind::Removable && kind != MediumKind::Fixed)
        return std::nullopt;
    DriveLabelOffer offer;
    offer.mountPoint = mount->mountPoint;
    offer.device = mount->source;
    // The label reported by the label writer wins; the mount table's label is only the fallback
    // when the writer reports none.
    offer.label = ctx.labelWriter->labelOf(offer.device).value_or(mounts.label(offer.mountPoint));
    // Example: destination /media/u/STICK/Daten on mount /media/u/STICK leaves "/Daten", and the
    // loop below strips the slash to give "Daten".
    offer.pathBelow = PathContainment::resolved(destination).mid(offer.mountPoint.size());
    while (offer.pathBelow.startsWith(u'/'))
        offer.pathBelow.remove(0, 1);
    offer.limit = BlockDeviceInfo::labelLimit(mount->fsType);
    return offer;
}

QString applyDriveLabel(AppContext& ctx, const DriveLabelOffer& offer, const QString& label)
{
    if (label == offer.label)
        return label;
    const LabelChange change = ctx.labelWriter->setLabel(offer.device, label);
    if (change.refusal != LabelRefusal::None) {
        const QString reason = change.refusal == LabelRefusal::ServiceMissing
                                   ? ctx.tr(u"Der Dienst UDisks2 ist nicht erreichbar."_s)
                                   : change.reason;
        ctx.ui.messageBox(ctx.tr(u"Der Name des Datenträgers %1 konnte nicht geändert werden:[newline]%2"_s,
                                 {offer.mountPoint, reason}),
                          vb::Exclamation, ctx.tr(u"Auf den Namen des Datenträgers achten?"_s));
    }
    // Read back after the attempt, so a refused change returns the label the medium still carries.
    return ctx.labelWriter->labelOf(offer.device).value_or(ctx.mounts().label(offer.mountPoint));
}

QString labelledDestination(const QString& label, const DriveLabelOffer& offer)
{
    return u'[' + label + u"]/"_s + offer.pathBelow;
}
