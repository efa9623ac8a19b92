#pragma once

#include <QString>

// An exclusive flock on a lock file beside the data it guards (a settings file's "<file>.lock"), held by an open
// descriptor; opened without following a link.
namespace LockFile {
// Opens the lock file path (created 0600 when missing) and waits for its lock. Answers the descriptor that holds
// it. Throws QvError (the path and the system's reason) when it cannot be opened or locked.
int lock(const QString& path);
// Takes the lock of the existing lock file path without waiting: the descriptor that holds it, or -1 when the
// file is missing, cannot be opened, or another open file holds the lock.
int tryLockExisting(const QString& path);
// Gives up the lock and closes its descriptor.
void unlock(int fd);
} // namespace LockFile
