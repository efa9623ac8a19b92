#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The MD5 digest of a file's content (util's Md5Hash::Stream), read in 256 KiB chunks. A file that
// cannot be opened is hashed through a temporary copy.
//
// The digest is returned as its 16 bytes and compared as bytes. (The Windows form, one character per byte
// plus a NUL character, only existed to carry bytes in a text; the comparison it serves is the same.)
class FileHash {
public:
    static constexpr qsizetype ChunkSize = 256 * 1024;

    // Opens a file for reading: a file descriptor, or -1 with errno set.
    using Opener = std::function<int(const QString& path)>;

    static int openForReading(const QString& path);

    // betweenChunks (when given) runs after each chunk read or copied: the caller keeps its user interface alive.
    explicit FileHash(Opener opener = &FileHash::openForReading, std::function<void()> betweenChunks = {});

    // The 16 digest bytes of the file's content. Throws QvError: the copy's error when the file cannot be
    // opened and not be copied either, 8000 when the copy cannot be opened, errno mapped when a read fails.
    QByteArray digestOf(const QString& path);

private:
    // Throws QvError (errno mapped) when a read fails.
    QByteArray hashOpenFile(int fd, const QString& path);
    void chunkDone();

    Opener m_open;
    std::function<void()> m_betweenChunks;
};
