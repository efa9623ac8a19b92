#pragma once

#include <QString>

// Files of the running program that belong to one user and one session: sockets and lock files in
// $XDG_RUNTIME_DIR (a user-only folder), else in the temporary folder.
namespace RuntimeFiles {
// "<runtime folder>/qvsafe-<uid>-<name>"
QString userFile(const QString& name);
} // namespace RuntimeFiles
