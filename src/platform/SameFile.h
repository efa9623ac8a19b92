#pragma once

#include <QString>

// Whether two paths name the same file or folder, as the file system sees it: the same device and inode when
// both exist (a symbolic link or another spelling leads to the same place), else the same path once empty
// and "." parts are dropped ("/d//x/./a" is "/d/x/a"). Names are compared with their case, as Linux file
// systems do.
bool isSameFile(const QString& a, const QString& b);
