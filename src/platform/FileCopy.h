#pragma once

#include <QString>

#include <functional>

struct stat;

// Copies a file's content with the kernel (copy_file_range, which clones on btrfs/XFS), falling back to
// read/write where the kernel copy is not available. The holes of a sparse source stay holes in the copy.
namespace FileCopy {
// Whether a file's data takes fewer blocks than its size: it has holes, which a copy keeps.
bool isSparse(const struct stat& status);

// Called after each chunk with its offset and length; answers false to stop the copy there.
using Progress = std::function<bool(qint64 offset, qint64 length)>;

// The content of the open file in copied into the open, empty file out, chunk by chunk of at most chunkBytes,
// each byte to the same offset: at most size bytes (the source's size when it was opened: a file that keeps
// growing cannot hold the copy for ever). Only the data of a sparse source is copied (SEEK_DATA/SEEK_HOLE); its
// holes stay unwritten, and the copy gets the source's size at the end. Before each chunk the fault seam is asked
// (FaultInjection::Point::CopyChunk, with place). Answers false when progress stopped the copy. Throws QvError
// (errno mapped).
bool copyContent(int in, int out, qint64 size, bool sparse, qint64 chunkBytes, const QString& place,
                 const Progress& progress);

// Starts writing the given range of fd to the disk without waiting for it (sync_file_range), so that a later
// sync does not wait for all of a large copy at once.
void startWriteback(int fd, qint64 offset, qint64 length);

// Opens path for a copy's content: created with mode (less the umask), or emptied. Throws QvError (errno mapped).
int openTarget(const QString& path, int mode);
// Reads up to size bytes at fd's position; fewer only at the end of the file. Throws QvError (errno mapped).
qint64 readUpTo(int fd, char* data, qint64 size);
// Closes a written file; a failing close (a write error the kernel deferred, as on network file systems) throws
// QvError (errno mapped).
void closeWritten(int fd);

// Copies source onto dest (created or truncated) with copyContent; progress (when given) follows each chunk and
// answers whether to go on. Answers false when progress stopped the copy. On failure or stop dest may hold part
// of the content; the caller removes it. Throws QvError (errno mapped).
bool copyFile(const QString& source, const QString& dest, const Progress& progress = {});
} // namespace FileCopy
