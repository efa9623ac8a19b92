#pragma once

#include <QString>
#include <optional>

// A lock that one process of the user holds on something named by a key (a job file, a destination folder):
// an flock on "<key>.lock" in the user's private folder (PrivateFolder), opened without following a link,
// mode 0600. The lock ends with the object, or with the process.
//
//   const std::optional<QString> key = ExclusiveFileLock::identityKey(u"dest"_s, folder);
//   std::optional<ExclusiveFileLock> lock = key ? ExclusiveFileLock::tryAcquire(*key) : std::nullopt;
//   if (key && !lock) ... another process holds it ...
class ExclusiveFileLock {
public:
    ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
    ~ExclusiveFileLock();

    // Takes the lock without waiting: nothing when another process (or another object of this process) holds
    // it. key holds letters, digits, '-', '_' and '.' only. Throws QvError (with the path and the system's
    // reason) when the runtime folder or the lock file cannot be made.
    static std::optional<ExclusiveFileLock> tryAcquire(const QString& key);

    // The key of an existing file or folder, whatever name it is reached by: kind, its device and its inode
    // ("job-2049-131075"). Nothing when the path cannot be examined (it does not exist).
    static std::optional<QString> identityKey(const QString& kind, const QString& path);

    // The key of a place that need not exist yet, whatever its spelling: kind and a digest of its real path.
    static QString placeKey(const QString& kind, const QString& path);

    // The lock file of a key (for tests that hold a lock from outside).
    static QString lockFilePath(const QString& key);

private:
    explicit ExclusiveFileLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};
