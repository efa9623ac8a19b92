#pragma once

#include <QString>

// Temporary files in the system temporary folder (QDir::tempPath(), which honours TMPDIR).
namespace TempFiles {
// Creates a new empty file named prefix + six random characters and returns its path; the caller deletes it.
// Throws QvError (errno mapped).
QString create(const QString& prefix = QStringLiteral("qvb"));
} // namespace TempFiles
