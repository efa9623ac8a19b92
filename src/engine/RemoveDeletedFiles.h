#pragma once

#include <QString>

#include <functional>

class AppContext;

// The copy at copyPath counts as deleted when its original (of its name) in sourceFolder does not exist; a copy
// named "x.zip" also stays while "x" exists (it may be the packed copy of "x"), unless a plain copy "x" lies beside
// it and it is no packed copy (PackedCopyMark): then it is the copy of a ".zip" file of its own. Only a confirmed
// absence counts: a source that cannot be looked at (no permission, an unplugged medium) never makes its copy
// "deleted".
bool isFileDeleted(const QString& copyPath, const QString& sourceFolder);
bool isFolderDeleted(const QString& folderName, const QString& sourceFolder);

// Removes from one backup folder what no longer exists in its source folder: files (historized copies always
// stay) and whole sub-folders. The backup folder is destPath itself when files are stored straight into the
// destination, else the source's mirrored folder below it. Folders that still exist are not entered: the
// walk calls this for each of them. A missing sub-folder (its path ending with "/") keeps its copies when
// keepsCopiesOf says so (the mount point of a medium that is away). A failure is reported and ends this folder's
// removal.
void removeDeletedFiles(AppContext& ctx, bool storeAbsolute, const QString& sourcePath, const QString& destPath,
                        const std::function<bool(const QString& missingFolder)>& keepsCopiesOf);
