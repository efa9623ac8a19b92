#pragma once

#include <QByteArray>

#include <sys/types.h>

// Folders opened without following symbolic links that someone else planted. A symbolic link is followed only
// when it belongs to root or to the user the program runs as, the rule of the kernel's protected_symlinks for
// shared folders: a backup disk linked into the home folder still works, while a folder that another user
// replaced by a link to a place of their choice is never entered or written through.
namespace TrustedLinks {
// Whether a symbolic link owned by owner may be followed.
bool isTrusted(uid_t owner);

// Opens folder (O_DIRECTORY | O_CLOEXEC | flags) without following a symbolic link in its last component
// unless the link is trusted. Answers the descriptor, or -1 with errno set (ELOOP for an untrusted link).
int openFolder(const QByteArray& folder, int flags);
} // namespace TrustedLinks
