#pragma once

#include <QString>

// Temporary files of this process in its own folder of the user's private folder (PrivateFolder): created
// with mode 0600, invisible to other users, and removed by the next start when the process is killed.
namespace TempFiles {
// Creates a new empty file named prefix + six random characters and returns its path; the caller deletes it.
// Throws QvError (errno mapped).
QString create(const QString& prefix = QStringLiteral("qvb"));
} // namespace TempFiles
