#pragma once

#include <QString>
#include <optional>

class AppContext;

struct FileCountOptions {
    bool subfolders = false;   // the files of the sub-folders count as well
    bool countFolders = false; // the folders count as well
    bool allowSaved = false;   // a count remembered in "\filecounter" is used; one above 1000 is remembered
};

// The number of files below a folder for the progress bar, matching the file pattern ("*.*" for all). cancel
// is watched while counting; the count so far is returned then.
qint64 countOfSubFiles(AppContext& ctx, const QString& folder, const QString& pattern, const bool& cancel,
                       const FileCountOptions& options = {});

// The number of files of a folder remembered from an earlier count; nothing when none was.
std::optional<qint64> rememberedFileCount(AppContext& ctx, const QString& folder);

// Remembers the number of files of a source for the next count.
void rememberFileCount(AppContext& ctx, const QString& source, qint64 count);
