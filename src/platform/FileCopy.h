#pragma once

#include <QString>

// Copies a file's content with the kernel (copy_file_range, which clones on btrfs/XFS), falling back to
// read/write where the kernel copy is not available. Keeps the user interface alive between chunks.
namespace FileCopy {
// Copies source onto dest (created or truncated). On failure dest may hold part of the content; the caller
// removes it. Throws QvError (errno mapped).
void copyFile(const QString& source, const QString& dest);
} // namespace FileCopy
