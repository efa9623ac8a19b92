#pragma once

#include "engine/AbsentMedia.h"
#include "engine/ChangeDetection.h"
#include "engine/DestinationFolders.h"
#include "util/Like.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class AppContext;
class BackupFile;
class Exclusions;
class BackupLog;
class StoredFilesList;
class FolderHandle;

// How an item's source is walked and its files are stored.
struct SourceOptions {
    bool subfolders = false;  // the walk goes into the sub-folders
    bool versioned = false;   // changed files keep their historized versions
    bool storeDirect = false; // into the destination itself, not below the source's mirrored path
    bool encrypt = false;
    bool zip = false;
};

// What stays the same for every folder of one item's walk.
struct WalkItem {
    QString sourceRoot;             // the item's source, for the status texts and the log's relative paths
    QString destinationRoot;        // the item's resolved destination
    QString enteredDestination;     // the item's destination with its variables, for the free-up
    bool onlyChangedFiles = true;   // the job's "only changed files" (IKR)
    QSet<QString> versionedSources; // lower-case sources ending in "/" of the job's items that keep versions
    CopyTimes copyTimes;            // how the destination keeps modification times
};

// The walk over one source path of an item: decides per file whether it changed and backs it up, creates
// the destination folders, and counts what it did in the run state.
class SourceWalk {
public:
    SourceWalk(AppContext& ctx, const Exclusions& exclusions, const BackupLog& log, StoredFilesList& storedFiles,
               WalkItem item);

    // Walks a folder (isFolder) or one file. False when the walk of the item must stop.
    bool backupPath(QString from, QString to, bool isFolder, const QString& pattern, SourceOptions options, int level);

private:
    // For the change test: the folder being walked and the folder of its copies, open, the file's name as it is
    // stored (the source folder is closed when one file is walked), and whether the file is a symbolic link.
    struct LookupByName {
        const FolderHandle& source;
        const FolderHandle& copy;
        const QByteArray& rawName;
        bool isLink;
    };

    // The destination folder of a file and the source folder it copies.
    struct FolderPair {
        const QString& destination;
        const FolderSource& source;
    };

    bool processFile(const QString& source, const FolderPair& folders, const QString& name, const LookupByName& lookup,
                     const SourceOptions& options, bool& folderReady, bool& folderFailed);
    bool backUpFile(BackupFile& file);
    // A symbolic link is backed up as a link with the same target text, never followed.
    bool backUpLink(const QString& source, const QString& place, bool versioned);
    // The check modes: a link's copy must be a link with the same target text.
    bool checkLink(const QString& source, const QString& place);
    // Writes one copy with write and counts it. A full disk frees up space where the item allows it, else the
    // user decides (retry, stop the run or go on); any other error is reported with file's object when given.
    bool writeCopy(const QString& source, const QString& place, const BackupFile* file,
                   const std::function<void()>& write);
    // Removes the program's own symbolic links (link copies) found at the levels of folder that lie deeper than
    // below: the walk needs real folders there.
    void removeLinkCopiesOnTheWay(const QString& below, const QString& folder);
    // The check modes: the copy is checked instead of written.
    bool checkFile(BackupFile& file);
    void reportFailure(const QString& source, const QString& place, int number, const QString& text,
                       const QString& fileObject = {});
    void reportFailure(const BackupFile& file, int number, const QString& text);
    bool createDestinationRoot();
    // Deletes the oldest generation folder of the item (when its destination allows it) to make room.
    bool freeUp(const QString& currentFolder);
    // Creates folder, its new levels like those of source (see FolderSource). Throws QvError 8027.
    void makeFolder(const QString& folder, const FolderSource& source = {});
    bool isExcluded(const QString& path) const;
    // Whether a file name matches the item's file pattern ("*.*" takes every name).
    bool matchesPattern(const QString& pattern, const QString& name);
    // A FIFO, socket or device in the source: left out, never opened, and counted for the item's message.
    void skipSpecialFile(const QString& path);
    // One warning for the item naming how many special files were skipped and the first of them.
    void reportSpecialFiles();
    // Whether nothing may be removed from the copies of the source folder from: the run keeps every copy of the
    // item, from lies on a medium that is not mounted, or it is a folder below the item's top that lists nothing
    // while its copies hold anything (an unplugged disk leaves its mount point so). Counted for the item's message.
    bool keepsCopiesOf(const QString& from, const QString& copies, bool listsNothing, int level);
    // One message for the item naming how many folders kept their copies and the first of them.
    void reportKeptCopies();
    // In a silent run: the small progress window's label shows the item's source and how far its walk is. At
    // most every 10 ms unless always.
    void showSilentProgress(bool always);

    AppContext& m_ctx;
    const Exclusions& m_exclusions;
    const BackupLog& m_log;
    StoredFilesList& m_storedFiles;
    WalkItem m_item;
    QString m_patternText;
    std::optional<Like> m_pattern;
    QString m_progressSource; // the item's source (folder or file), for the silent run's progress
    QElapsedTimer m_progressShown;
    int m_specialFiles = 0;
    QString m_firstSpecialFile;
    AbsentMedia m_absentMedia; // the mounts as the item starts
    int m_foldersKept = 0;
    QString m_firstFolderKept;
    bool m_mediumAway = false; // a folder that kept its copies lies on a medium that is not mounted
};
