#pragma once

#include <QByteArray>
#include <QString>

#include <dirent.h>

// Reads the entries of one folder as the file system returns them, without following symbolic links.
// The entry type comes from d_type where the file system gives it, else from lstat.
class DirectoryReader {
public:
    enum class Kind { File, Folder, SymLink, Other };
    struct Entry {
        QByteArray rawName; // the name's bytes as stored
        QString name;       // decoded; empty when the bytes are not valid UTF-8
        Kind kind = Kind::Other;
    };

    explicit DirectoryReader(const QString& folder);
    explicit DirectoryReader(const QByteArray& folder); // the path's bytes
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int openError() const { return m_error; } // errno of a failed open
    // The next entry other than "." and ".."; false at the end.
    bool next(Entry& entry);

private:
    DIR* m_dir = nullptr;
    int m_error = 0;
};
