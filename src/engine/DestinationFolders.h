#pragma once

#include <QString>
#include <functional>

class AppContext;

// Makes sure a destination folder exists, creating each missing level. A full disk calls freeUp (when given
// and the item allows it), which answers whether it made room. When a level cannot be created the user
// chooses Abort (cancels the run), Retry or Ignore; Abort and Ignore throw QvError 8027.
void IsValidPath(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp = {}); // throws QvError

// Deletes a folder with everything in it, never following symbolic links. With allowCancel a cancel request
// stops it (false). False also when an entry could not be removed.
bool RemoveDirectoryTree(AppContext& ctx, const QString& folder, bool allowCancel);
