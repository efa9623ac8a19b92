#pragma once

#include <QString>

// Files of the running program that belong to one user: sockets and lock files in the user's private folder
// (PrivateFolder), which no other user can enter or plant a file in.
namespace RuntimeFiles {
// "<private folder>/<name>". Throws QvError when no private folder can be made.
QString userFile(const QString& name);
} // namespace RuntimeFiles
