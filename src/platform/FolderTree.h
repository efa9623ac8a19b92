#pragma once

#include <QString>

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
} // namespace FolderTree
