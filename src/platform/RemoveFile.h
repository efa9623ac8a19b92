#pragma once

#include <QString>

// Removes the name path (unlink): no permission on the file itself is needed, and a symbolic link is removed,
// not followed. Answers 0, or the errno of the failure (ENOENT when nothing was there).
int removeFile(const QString& path);
