#pragma once

#include "util/QvError.h"

// System error numbers (errno) turned into the numbers of util/ErrorNumbers.h: 112 disk full, 5 access denied,
// 53 not found. Other failures become 8000 (a failed step); the description always keeps the system's text.
namespace ErrnoMap {
int toErrorNumber(int err);
// The error of a failed system call: the mapped number with the system's text (strerror).
QvError systemError(int err);
// The same for a call on path: the description is the path, ": " and the system's text.
QvError systemErrorAt(const QString& path, int err);
// Throw those errors as their type (DiskFullError for a full disk), see throwTyped.
[[noreturn]] void throwSystemError(int err);
[[noreturn]] void throwSystemErrorAt(const QString& path, int err);
} // namespace ErrnoMap
