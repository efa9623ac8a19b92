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
// followed and counts as NotRegular. Throws QvError (errno mapped) when the file cannot be opened or read, as
// when it is missing.
ReadResult readRegular(const QString& path, qint64 maxBytes, Links links);
// readRegular's content; nothing when the file is no regular file or holds more than maxBytes.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Links links = Links::Follow);
// The same for the file name in folder, where another user may have planted a link (a backup destination): the
// folder is reached through trusted links only (TrustedLinks) and a link at name is not followed.
std::optional<QByteArray> readInFolder(const QString& folder, const QByteArray& name, qint64 maxBytes);

// Who may read a replaced file: KeepOld keeps an existing file's permissions (a new file gets 0666 less the
// umask, as an ordinary new file would); Private makes it 0600 whatever it was (files holding secrets).
enum class Access { KeepOld, Private };

// Writes content to a new file in the same folder, fsyncs it and renames it over path, so that path holds
// either its old content or exactly the new one, even after a crash. The temporary file is never readable by
// more users than the result. A symbolic link at path is followed: this is for the user's own files (settings,
// jobs), which the user may have linked on purpose. Throws QvError (errno mapped).
void replace(const QString& path, const QByteArray& content, Access access = Access::KeepOld);
// The same for the file name in folder, where another user may have planted a link (a backup destination): the
// folder is reached through trusted links only, and a link at name is replaced, never followed.
void replaceInFolder(const QString& folder, const QByteArray& name, const QByteArray& content);

// Creates a new file named prefix + a random suffix (mode 0666 less the umask) and answers its name and open
// descriptor; the descriptor is -1 and errno set when no file could be made.
std::pair<QByteArray, int> createUnique(const QByteArray& prefix);
// Whether name is that of a temporary file of replace for the file fileName (fileName + ".tmp" + suffix).
bool isTemporaryOf(const QByteArray& name, const QByteArray& fileName);
} // namespace WholeFile
