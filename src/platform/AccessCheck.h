#pragma once

#include <QString>

// Questions about what this user may do with a path, asked before the work that needs it.
namespace AccessCheck {
// The errno why this user may not read path (access R_OK); 0 when they may.
int readError(const QString& path);
// Whether this user may write path, a file or a folder (access W_OK).
bool mayWrite(const QString& path);
// The errno of opening path for reading (never through a link, never waiting on a FIFO); 0 when it opens.
int openError(const QString& path);
// Why the file at path could not be written, as an errno; 0 when it could: an existing regular file is opened for
// writing (never created, truncated or reached through a symbolic link); for a missing one, or one that is no
// regular file (a copy replaces it), its folder must take new files.
int fileWriteError(const QString& path);
// Who owns what is at path and its rights, for messages: "alice:users -rw-r-----"; "" when it cannot be looked at.
QString ownerAndMode(const QString& path);
} // namespace AccessCheck
