#pragma once

#include <QString>
#include <optional>

// Where a path really leads: symbolic links, ".", ".." and doubled separators resolved.
namespace RealPath {

// The real path of an absolute path: the longest existing leading part as the file system resolves it
// (realpath), then the rest with ".", ".." and "//" taken out. "/x/./src", "//x/src" and a link to /x/src
// all give "/x/src"; "/x/missing/../src" gives "/x/src" as well.
QString resolve(const QString& absolutePath);

// Device and inode of an existing file or folder (links followed).
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};
std::optional<Identity> identityOf(const QString& path);

} // namespace RealPath
