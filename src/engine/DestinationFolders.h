#pragma once

#include <QString>
#include <functional>

class AppContext;

// The source folder whose copy a destination folder holds, and how many levels of the destination path, from
// its last one up, copy the source's levels from folder up ("/" where the source runs out): a level the run
// creates takes its source level's owner, mode and ACL (FileMetadata::copyFolderSecurity). Levels above those,
// or all of them without a source, are created with the usual mode.
struct FolderSource {
    QString folder;
    int levels = 0;
};

// Makes sure a destination folder exists, creating each missing level (see FolderSource). A full disk calls freeUp
// (when given and the item allows it), which answers whether it made room; when it made none, the drive-full question
// (askDriveFull) follows, and stopping cancels the run and throws QvError 8027. When a level cannot be created
// otherwise, or is a symbolic link that is not trusted (TrustedLinks), the user chooses Abort (cancels the run),
// Retry or Ignore; Abort and Ignore throw QvError 8027.
void isValidPath(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp = {},
                 const FolderSource& source = {}); // throws QvError

// Deletes a folder with everything in it, never following symbolic links (a link in the folder's place goes as
// a link). With allowCancel a cancel request stops it (false). False also when an entry could not be removed.
bool removeDirectoryTree(AppContext& ctx, const QString& folder, bool allowCancel);
