#pragma once

#include <QString>

#include <sys/stat.h>

// What tells that a source changed: its identity, its size, its modification and change times, and whether it
// still has a name.
struct SourceStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    bool named = false;
    bool operator==(const SourceStamp&) const = default;
};

SourceStamp stampOf(const struct stat& st);
// The stamp of a source by its path, for a copy that was made without opening it; empty when it is gone.
SourceStamp stampOf(const QString& path);

// The source being copied: open for reading (once per attempt), with its status from the moment it was opened.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() { close(); }

    // Opens path; answers 0, or the errno when it cannot be opened. Throws QvError when a symbolic link or a
    // special file took the file's place after the walk listed it: the copy never reads through a link, nor
    // waits on a pipe.
    int open(const QString& path);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const struct stat& status() const { return m_status; }
    // Whether the file was written, truncated or removed since it was opened.
    bool changedSinceOpen() const;

private:
    void close();

    int m_fd = -1;
    struct stat m_status {};
};
