#pragma once

#include <QByteArray>
#include <QString>

#include <dirent.h>

// Reads the entries of one folder as the file system returns them, without following symbolic links: a link
// in place of the folder itself is followed only when it is trusted (TrustedLinks). The entry type comes from
// d_type where the file system gives it, else from lstat.
class DirectoryReader {
public:
    // Special: a FIFO, socket or device, which is never opened by the program (a FIFO would block).
    enum class Kind { File, Folder, SymLink, Special, Other };
    struct Entry {
        QByteArray rawName; // the name's bytes as stored
        QString name;       // decoded; empty when the bytes are not valid UTF-8
        Kind kind = Kind::Other;
    };

    explicit DirectoryReader(const QString& folder);
    explicit DirectoryReader(const QByteArray& folder); // the path's bytes
    // Reads the folder open at folderFd, which the reader takes over (-1: a folder that could not be opened,
    // errno telling why).
    explicit DirectoryReader(int folderFd);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int openError() const { return m_error; } // errno of a failed open
    // The open folder, for calls relative to it (openat, unlinkat); -1 when it is not open.
    int descriptor() const { return m_dir ? ::dirfd(m_dir) : -1; }
    // The next entry other than "." and ".."; false at the end.
    bool next(Entry& entry);

private:
    DIR* m_dir = nullptr;
    int m_error = 0;
};
