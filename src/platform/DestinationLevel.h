#pragma once

#include <QString>

// One level of a destination path: what is there, and making it where it is missing.
namespace DestinationLevel {
enum class Level { Folder, Missing, Other };

// What the level path (without a trailing "/") is. A symbolic link counts as the folder it points to only when it
// is trusted (TrustedLinks): a folder of the backup that someone replaced by a link is never written through.
Level levelOf(const QString& path);

// Creates the level path. Like sourceFolder when one is given: 0700 at first, then the source's owner, mode and
// ACL through the new folder's descriptor, so that it is never open to more people than the source; else an
// ordinary folder. A level made at the same moment by someone else is left as it is. Answers 0, or the errno of
// the failure (the fault seam's first: FaultInjection::Point::MakeFolder).
int makeFolder(const QString& path, const QString& sourceFolder);
} // namespace DestinationLevel
