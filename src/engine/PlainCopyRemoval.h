#pragma once

#include <QString>

class AppContext;
struct JobItem;

// Plain copies left in a backup after its item was switched to encrypted copies: they stay readable by anyone
// who can read the backup until they are removed. The item editor asks; the removal happens after the next
// run of the item that ended without errors, so that the encrypted copies exist first.
namespace PlainCopyRemoval {
// Whether the folder of an item's copies holds a plain copy (a regular file whose name does not end in
// ".zip"); looks at the sub-folders too when subfolders is set, and stops at the first one.
bool holdsPlainCopies(const QString& folder, bool subfolders);

// Remembers (in the settings) that the item's plain copies are to go after its next successful run.
void request(AppContext& ctx, const JobItem& item);
bool requested(AppContext& ctx, const JobItem& item);

// Removes, below folder (its sub-folders with subfolders), each plain copy "name" whose encrypted copy
// "name.zip" is there and which is the copy of the item's file (sourceFolder mirrored there: same size and
// time): only regular files, never through a link, never a copy without its encrypted twin (the copy of a file
// deleted at the source, an older version) nor one of another source sharing the folder. Forgets the request.
// Answers the number removed.
qint64 removeCoveredPlainCopies(AppContext& ctx, const JobItem& item, const QString& sourceFolder,
                                const QString& folder);
} // namespace PlainCopyRemoval
