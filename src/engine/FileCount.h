#pragma once

#include <QString>

class AppContext;

// The number of files below a folder (and of folders with countFolders) for the progress bar, matching the
// file pattern ("*.*" for all). With allowSaved a count remembered in "\filecounter" is used instead, and a
// count above 1000 is remembered. cancel is watched while counting; the count so far is returned then.
qint64 countOfSubFiles(AppContext& ctx, const QString& folder, bool subfolders, bool countFolders, const bool& cancel,
                       const QString& pattern, bool allowSaved);

// Remembers the number of files of a source for the next count.
void rememberFileCount(AppContext& ctx, const QString& source, qint64 count);
