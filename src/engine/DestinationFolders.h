#pragma once

#include <QString>
#include <functional>

class AppContext;

// Makes sure a destination folder exists, creating each missing level. A full disk calls freeUp (when given
// and the item allows it), which answers whether it made room. When a level cannot be created, or is a
// symbolic link that is not trusted (TrustedLinks), the user chooses Abort (cancels the run), Retry or Ignore;
// Abort and Ignore throw QvError 8027. Unfinished copies that an ended process left in the folder are removed.
void IsValidPath(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp = {}); // throws QvError

// Deletes a folder with everything in it, never following symbolic links (a link in the folder's place goes as
// a link). With allowCancel a cancel request stops it (false). False also when an entry could not be removed.
bool RemoveDirectoryTree(AppContext& ctx, const QString& folder, bool allowCancel);
