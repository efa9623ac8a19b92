#pragma once

#include <QString>

class AppContext;

// Where an item may read and write: a destination that is a whole local path, and a source and a
// destination that lie apart.

// Empty when the expanded destination is an absolute local path (or a remote/tape destination, which have
// their own checks); otherwise the translated reason ("not available" for an unresolved "[LABEL]", a clear
// "relative path" text for a relative one).
QString destinationProblem(AppContext& ctx, const QString& expandedDestination);

// Empty when source and destination are apart; otherwise a translated message naming both. Compares by real
// paths (realpath of the longest existing prefix, then the rest cleaned of ".", "..", "//") and by device and
// inode of the existing parts, case-sensitively: refuses equal paths, a source inside its destination and a
// destination inside its source. Spellings like "/x/./src", "//x/src", a symbolic link to the same folder all
// count as the same place. A path with a variable is compared up to the folder of its first "[".
QString overlapProblem(AppContext& ctx, const QString& source, const QString& destination);

// The check where an item is entered (item editor, "/add"): a relative destination, and a source and
// destination that overlap, are refused with the translated reason; empty when the item may be saved. A
// destination on a volume label may be entered (the medium need not be present); the destination's date
// variables are expanded for today.
QString enteredItemProblem(AppContext& ctx, const QString& source, const QString& destination);
