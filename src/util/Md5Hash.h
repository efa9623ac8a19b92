#pragma once

#include <QByteArray>
#include <memory>

// MD5 digests of content in memory (the file digest is platform's FileHash).
class Md5Hash {
public:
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
};
