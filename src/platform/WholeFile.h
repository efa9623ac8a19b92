#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// Files read and written as a whole: one read into memory, and writes that replace a file atomically.
namespace WholeFile {
enum class Links { Follow, Refuse };
enum class ReadOutcome { Read, NotRegular, TooLarge };
struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Read;
    QByteArray content; // the whole file when outcome is Read
};

// The whole content of a file that must be a regular file of at most maxBytes (jobs, settings, language files,
// counters). The open never waits (a FIFO), nothing but a regular file is read (a device, a folder), and no more
// than maxBytes + 1 bytes are read whatever size the file claims. With Links::Refuse a link at path is not
// followed and counts as NotRegular. Throws QvError (errno mapped) when the file cannot be opened or
// read, as when it is missing.
ReadResult readRegular(const QString& path, qint64 maxBytes, Links links);
// readRegular's content; nothing when the file is no regular file or holds more than maxBytes.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Links links = Links::Follow);

// Writes content to a new file in the same folder, fsyncs it and renames it over path, so that path holds
// either its old content or exactly the new one, even after a crash. An existing file's permissions are kept;
// a symbolic link at path is followed. Throws QvError (errno mapped).
void replace(const QString& path, const QByteArray& content);
// Creates a new file named prefix + a random suffix (mode 0666 less the umask) and answers its name and open
// descriptor; the descriptor is -1 and errno set when no file could be made.
std::pair<QByteArray, int> createUnique(const QByteArray& prefix);
} // namespace WholeFile
