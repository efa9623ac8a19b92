#pragma once

#include <QString>

// True when the file exists and another process holds a conflicting lock on it: an fcntl or OFD write lock
// over any part of it, or an exclusive flock(). Such a file is being written by its owner and cannot be read
// consistently; the copy treats it as in use.
bool isFileLocked(const QString& path);
// The same test on a file already open for reading (spares opening it a second time).
bool isOpenFileLocked(int fd);
