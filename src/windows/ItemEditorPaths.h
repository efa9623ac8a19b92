#pragma once

#include "store/JobItems.h"

#include <QString>
#include <optional>

class AppContext;

// The rules the item editor applies to an item's source and destination texts.
namespace ItemEditorPaths {
// Whether a path holds a file pattern ("*" or "?").
bool isPattern(const QString& path);
// The folder a source names: the source itself, or its folder part when its file name is a pattern
// ("/home/a/Daten/*.doc" -> "/home/a/Daten").
QString sourceFolder(const QString& source);

// Whether a path is an existing folder. Folders on the remote backup area cannot be looked at in this
// version and count as missing.
bool folderExists(const QString& path);
// Whether a path is an existing file.
bool fileExists(const QString& path);

// A destination on a disc writer: the burner's device path followed by the path on the disc ("/dev/sr0/Backup").
bool isDiscDestination(const QString& destination);
// Whether the item can keep historized versions: not on a disc, the remote backup area or a tape, and not
// for a special source (a mail program's or browser's data).
bool canKeepVersions(const QString& destination, SpecialSource specialSource);
// Whether saving checks that the destination exists: not for destinations with a variable or a drive name
// ("[...]"), discs, tapes and the remote backup area.
bool destinationIsChecked(const QString& destination);

// The text the source box shows for a special source of this kind (additional: the identity or profile
// name); none for an ordinary path or an unknown kind.
std::optional<QString> specialSourceText(AppContext& ctx, SpecialSource kind, const QString& additional);
} // namespace ItemEditorPaths
