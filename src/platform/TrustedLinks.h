#pragma once

#include <QByteArray>

#include <sys/types.h>

// Paths followed only through symbolic links that are trusted: those that belong to root or to the user the
// program runs as, the rule of the kernel's protected_symlinks for shared folders. A backup disk linked into
// the home folder still works, while a folder that another user replaced by a link to a place of their
// choice is never entered or written through.
namespace TrustedLinks {
// Whether a symbolic link owned by owner may be followed.
bool isTrusted(uid_t owner);

// Whether every symbolic link among the components of path is trusted (missing components are no links).
bool isTrustedPath(const QByteArray& path);

// Opens folder (O_DIRECTORY | O_CLOEXEC | flags) when its path is trusted. Answers the descriptor, or -1 with
// errno set (ELOOP for a path through a link that is not trusted, or one that changed while it was checked).
int openFolder(const QByteArray& folder, int flags);
} // namespace TrustedLinks
