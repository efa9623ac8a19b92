/*
 * Decides whether a path lies on a medium that is not mounted now, and keeps the list of
 * remembered mount places in the settings registry. The constructor takes the mount table and
 * MediaPlaces from the context and adds each remembered absolute place that is away now; holds
 * then asks those places against that mount snapshot. rememberMountsBelow records today's day
 * number for each real mount at or below a folder, drops places there that have become plain
 * folders, and trims the list to the most recently seen places.
 */
#include "engine/AbsentMedia.h"

#include "engine/AppContext.h"
#include "platform/PathContainment.h"
#include "platform/PathStatus.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Each remembered place is a value name under this key, and its value is the Julian day it was
// last seen mounted.
const QString rememberedKey = RegKeys::Product + u"\\mountpoints"_s;
// The places kept at most; the ones seen longest ago go first.
constexpr qsizetype maxRemembered = 200;

bool isAtOrBelow(const QString& path, const QString& folder)
{
    // A folder of "/" covers every path, and the added slash keeps "/mnt/ab" from counting as
    // below "/mnt/a".
    return path == folder || folder == u"/"_s || path.startsWith(folder + u'/');
}

enum class PlaceNow { Mounted, Away, PlainFolder };

// A remembered place stands for a medium that is away while nothing is mounted there and it lists nothing; one
// that lists files of the file system around it is a plain folder now.
PlaceNow stateOf(const QString& place, const MountTable& mounts)
{
    if (mounts.isMountPoint(place))
        return PlaceNow::Mounted;
    return PathStatus::holdsEntries(place) ? PlaceNow::PlainFolder : PlaceNow::Away;
}
} // namespace

AbsentMedia::AbsentMedia(AppContext& ctx) : m_mounts(ctx.mounts()), m_places(ctx.media)
{
    Registry& registry = ctx.registry;
    QStringList absent;
    for (const QString& place : registry.valueNames(registry.settingsRoot(), rememberedKey))
        if (place.startsWith(u'/') && stateOf(place, m_mounts) == PlaceNow::Away)
            absent.append(place);
    m_places = m_places.withMountPoints(absent);
}

bool AbsentMedia::holds(const QString& path) const
{
    return !m_places.isMounted(path, m_mounts);
}

void AbsentMedia::rememberMountsBelow(AppContext& ctx, const QString& folder)
{
    const QString spelled = QDir::cleanPath(folder);
    const QString real = PathContainment::resolved(spelled);
    const MountTable mounts = ctx.mounts();
    Registry& registry = ctx.registry;
    const RegRoot root = registry.settingsRoot();
    const qint32 today = qint32(ctx.clock.now().date().toJulianDay());
    for (const MountTable::Mount& mount : mounts.mounts()) {
        if (!isAtOrBelow(mount.mountPoint, real) || MountTable::isPseudoFileSystem(mount.fsType))
            continue;
        // Maps the real mount point back into the folder's spelling: with spelled "/home/u/link",
        // real "/data" and a mount at "/data/disk", the place is "/home/u/link/disk".
        const QString place = QDir::cleanPath(spelled + u'/' + mount.mountPoint.mid(real.size()));
        // The day is written only when it differs, so a second call on the same day writes
        // nothing.
        if (registry.dwordValue(root, rememberedKey, place) != today)
            registry.setDwordValue(root, rememberedKey, place, today);
    }
    QStringList places = registry.valueNames(root, rememberedKey);
    for (const QString& place : std::as_const(places))
        if (isAtOrBelow(place, spelled) && stateOf(place, mounts) == PlaceNow::PlainFolder)
            registry.deleteValue(root, rememberedKey, place);
    places = registry.valueNames(root, rememberedKey);
    if (places.size() <= maxRemembered)
        return;
    std::sort(places.begin(), places.end(), [&](const QString& a, const QString& b) {
        return registry.dwordValue(root, rememberedKey, a) < registry.dwordValue(root, rememberedKey, b);
    });
    // After sorting by ascending day, the first size - 200 names go; with 203 places the 3 seen
    // longest ago are deleted.
    for (qsizetype n = 0; n < places.size() - maxRemembered; ++n)
        registry.deleteValue(root, rememberedKey, places[n]);
}
