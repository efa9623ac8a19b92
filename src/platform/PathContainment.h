#pragma once

#include <QString>

// Whether one path lies inside another, as the file system sees it: the same folder can be spelled many ways
// ("/x/./src", "//x/src", "/x/src/", a symbolic link to it, a bind mount of it).
namespace PathContainment {
// The real path: the longest existing leading part as the file system resolves it (realpath), then the rest
// with ".", ".." and "//" taken out. "/x/./src", "//x/src" and a link to /x/src all give "/x/src". Relative
// paths are only cleaned.
QString resolved(const QString& path);
// True when inner is outer or lies below it: by resolved paths, and by device and inode of outer against
// inner and each of inner's existing parent folders.
bool isAtOrBelow(const QString& inner, const QString& outer);
// True when either path lies at or below the other.
bool overlap(const QString& a, const QString& b);
} // namespace PathContainment
