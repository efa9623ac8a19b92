#pragma once

#include <QString>

// Renames a file only when the new name is not taken yet (Windows MoveFile semantics; POSIX rename would
// silently replace the file under the new name). Within one folder the folder is opened once and a symbolic
// link in its place is followed only when trusted (TrustedLinks). Answers 0 on success, else the errno:
// EEXIST when the new name exists.
int renameNoReplace(const QString& from, const QString& to);
