#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The MD5 digest of a file's content, read in 256 KiB chunks while the user interface stays alive. A file
// that cannot be opened is hashed through a temporary copy.
//
// The digest is returned as its 16 bytes and compared as bytes. (The Windows form, one character per byte
// plus a NUL character, only existed to carry bytes in a text; the comparison it serves is the same.)
class cCreateMD5Hash {
public:
    static constexpr qsizetype ChunkSize = 256 * 1024;

    // An MD5 digest built from content handed over in pieces, for content that is read as a stream (an entry
    // of an archive) and never lies in a file.
    class Stream {
    public:
        Stream();
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        void add(const char* data, qint64 size);
        // The 16 digest bytes of everything added.
        QByteArray digest();

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };

    // Opens a file for reading: a file descriptor, or -1 with errno set.
    using Opener = std::function<int(const QString& path)>;

    static int openForReading(const QString& path);

    explicit cCreateMD5Hash(Opener opener = &cCreateMD5Hash::openForReading);

    // The 16 digest bytes of the file's content. Throws QvError: the copy's error when the file cannot be
    // opened and not be copied either, 8000 when the copy cannot be opened, errno mapped when a read fails.
    QByteArray fctGetHashOfFile(const QString& path);

private:
    // Throws QvError (errno mapped) when a read fails.
    static QByteArray hashOpenFile(int fd, const QString& path);

    Opener m_open;
};
