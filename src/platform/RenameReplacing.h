#pragma once

#include <QString>

// Renames from to to, replacing a file that has the name to (POSIX rename: atomic, so to always names either the
// old or the new file). Answers 0, or the errno.
int renameReplacing(const QString& from, const QString& to);
