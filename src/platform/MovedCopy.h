#pragma once

#include <QString>

struct stat;

// After a failed replace: when the old copy was moved away (historized) for the new one, it goes back under its
// name dest, so that the backup keeps a current copy of the file. It is found in dest's folder by its identity
// (old: its status before it was moved), which a rename keeps. Nothing happens while something is at dest.
void putBackMovedCopy(const QString& dest, const struct stat& old);
