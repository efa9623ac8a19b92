#pragma once

#include "platform/MediaPlaces.h"
#include "platform/MountTable.h"

#include <QString>

class AppContext;

// The mount test that the backup run and the clean-up share: whether a path lies on a medium that is not mounted
// now. Media are mounted at the places MediaPlaces knows (the media folders, fstab's mount points) and at the
// mount points that backup runs found at or below their sources, which are remembered in the settings. While its
// medium is away such a place is a missing or empty folder: what is not there was not deleted. A remembered
// place that holds files of the file system around it is no longer taken for one.
class AbsentMedia {
public:
    // A snapshot of the mounts and of the remembered places.
    explicit AbsentMedia(AppContext& ctx);

    // Whether path lies at or below the place of a medium that is not mounted now.
    bool holds(const QString& path) const;

    // Remembers the file systems mounted now at or below folder (system file systems left out), spelled as
    // folder is, and forgets the remembered places there that are no longer places of a medium.
    static void rememberMountsBelow(AppContext& ctx, const QString& folder);

private:
    MountTable m_mounts;
    MediaPlaces m_places;
};
