#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class AppContext;

// Generation folders: a destination component with bracketed variables ("/media/u/STICK/[dddd freeup]")
// makes one folder per value below a common parent; when the disk runs full the oldest of them may go.

// Deletes the oldest generation folder of an item. enteredDestination is the destination with its variables
// (a volume label already resolved), currentDestination the folder being written now, which is never
// deleted, nor a generation folder that contains it. Only sub-folders whose names the destination's variables
// can give are generations (folderNameCanBeProduced); links and every other folder stay. removeDirectoryTree deletes a
// folder tree (path ending in "/") and answers whether it did. Answers true when a generation folder was deleted.
bool mayFreeUpByDeletingFolders(AppContext& ctx, const QString& enteredDestination, const QString& currentDestination,
                                const std::function<bool(const QString&)>& removeDirectoryTree);

// The end of an item that backed up its source in a backup run (it walked a file): the folder it wrote
// (destination) and each folder between it and the generation folder that holds it get the run's current time,
// so that a generation's time is that of its last backup. enteredDestination is the item's destination with its
// variables ("/media/u/STICK/[dddd freeup]/Daten"). An item whose source was missing or empty, and a level that
// is no folder or an untrusted link, keep their times.
void markDestinationBackedUp(AppContext& ctx, const QString& enteredDestination, const QString& destination);

// The names of the sub-folders of folder that match pattern (case-sensitive), oldest first by the time of their
// last backup (their modification time, markDestinationBackedUp), equal times in name order. Empty when none
// matches, when the folder cannot be read, or when the run is cancelled.
QStringList matchingSubfolders(AppContext& ctx, const QString& folder, const QString& pattern);

// The path up to the folder that holds its first variable ("/backup/[w] - [dddd]/" -> "/backup/");
// changed tells whether it was cut. Paths on the remote backup area stay as they are.
QString pathBeforeVariableFolder(const QString& path, bool& changed);
