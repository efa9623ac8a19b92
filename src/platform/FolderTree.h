#pragma once

#include <QString>

#include <QByteArray>
#include <functional>

// Removing a folder with everything in it.
namespace FolderTree {
// Asked before each entry; answers false to stop the removal (a cancel).
using GoOn = std::function<bool()>;

// Removes folder and its content, relative to the open folders and by the names' bytes: names that are not valid
// UTF-8 go too, and a symbolic link is removed as a link, never followed, even when an entry is replaced by one
// while the tree is removed. A symbolic link in the folder's place goes as a link; what it points to stays.
// Answers true when everything is gone (also when nothing was there); false when something stayed or goOn
// stopped the removal.
bool remove(const QString& folder, const GoOn& goOn);

// Removes the entry name (its bytes) in the open folder parent (AT_FDCWD for a path): a file or a symbolic link
// itself, a folder with everything in it as remove does. Answers 0, or the errno of the first failure (the rest
// is still removed); ECANCELED when goOn stopped the removal, ENOENT when nothing was there.
int removeEntry(int parent, const QByteArray& name, const GoOn& goOn);
} // namespace FolderTree
