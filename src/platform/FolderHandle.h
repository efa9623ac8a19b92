#pragma once

#include <QByteArray>
#include <QString>

struct stat;

// A folder held open (O_PATH), so that the files in it are looked at by name without walking the folder's
// whole path again for each of them.
class FolderHandle {
public:
    FolderHandle() = default;
    // Opens path; the handle stays closed when the folder cannot be opened (it does not exist, say).
    explicit FolderHandle(const QString& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The status of the entry name itself (a symbolic link is not followed, as lstat does); false when there is
    // none or the handle is closed.
    bool statEntry(const QByteArray& name, struct stat& st) const;

private:
    int m_fd = -1;
};
