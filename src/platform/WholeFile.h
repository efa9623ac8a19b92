#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// Files read and written as a whole: one read into memory, and writes that replace a file atomically.
namespace WholeFile {
// The whole content of a file; nothing when it holds more than maxBytes. Throws QvError (errno mapped).
std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

// Writes content to a new file in the same folder, fsyncs it and renames it over path, so that path holds
// either its old content or exactly the new one, even after a crash. An existing file's permissions are kept;
// a symbolic link at path is followed. Throws QvError (errno mapped).
void replace(const QString& path, const QByteArray& content);
// Creates a new file named prefix + a random suffix (mode 0666 less the umask) and answers its name and open
// descriptor; the descriptor is -1 and errno set when no file could be made.
std::pair<QByteArray, int> createUnique(const QByteArray& prefix);
} // namespace WholeFile
