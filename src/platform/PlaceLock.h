#pragma once

#include <QString>
#include <optional>

// A lock on a file or folder itself (a job file, a backup folder), seen by every process of every user of the
// machine whatever their session or runtime folder: an flock on a read-only descriptor of the object, so that a
// read-only job file and a folder can be locked too, and nothing is created beside or inside the object. The lock
// is held per descriptor: a second lock in this process conflicts like one of another process. It ends with the
// object, or with the process.
// On a network share (NFS, SMB), whose file system turns flock into record locks, and where a file system refuses
// flock on such a descriptor, the lock is taken on "place-DEVICE-INODE.lock" in the user's private folder instead: seen by the user's own
// processes of that runtime folder only.
//
//   std::optional<PlaceLock> lock = PlaceLock::tryAcquire(jobFile, PlaceLock::Mode::Exclusive);
//   if (!lock) ... another process holds it ...
class PlaceLock {
public:
    enum class Mode { Shared, Exclusive };

    PlaceLock(PlaceLock&& other) noexcept;
    PlaceLock& operator=(PlaceLock&& other) noexcept;
    PlaceLock(const PlaceLock&) = delete;
    PlaceLock& operator=(const PlaceLock&) = delete;
    ~PlaceLock();

    // Takes the lock of the file or folder at path (a link is followed) without waiting: nothing when a conflicting
    // lock is held elsewhere. The open never waits (a FIFO) and never changes what it opens. Throws QvError (with
    // the path and the system's reason) when path cannot be opened (missing, not permitted) or locked.
    static std::optional<PlaceLock> tryAcquire(const QString& path, Mode mode);

    // Changes the mode of the lock without waiting; false when a conflicting lock is held elsewhere, the lock then
    // being kept in its old mode where possible (isHeld tells).
    bool tryChange(Mode mode);
    Mode mode() const { return m_mode; }
    bool isHeld() const { return m_fd >= 0; }

    // The object's device and inode.
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }

    // Whether the open file fd is an object this process holds an exclusive PlaceLock on: its flock is then the
    // program's own, not a writer's.
    static bool isHeldExclusivelyHere(int fd);

private:
    PlaceLock(int fd, Mode mode, quint64 device, quint64 inode);
    void release();

    int m_fd = -1; // the descriptor holding the flock
    Mode m_mode = Mode::Shared;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_onObject = true; // false: the flock is on the stand-in in the private folder
};
