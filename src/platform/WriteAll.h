#pragma once

#include <QString>

#include <optional>

// Writes all size bytes of data to fd: at the file position, or at offset (pwrite, the position stays) when one
// is given. A write that a signal interrupts or that writes only part is continued. Answers 0, or the errno of
// the write that failed (part of the data may be written then).
int writeAll(int fd, const char* data, qint64 size, std::optional<qint64> offset = std::nullopt);
// Empties the existing file path and writes data into it. Answers 0, or the errno of the open or the write.
int writeAllTo(const QString& path, const char* data, qint64 size);
