#pragma once

#include <QString>
#include <functional>

// A seam for fault tests. The places that write into a backup destination ask it just before their system
// call; a test installs a handler that makes the call fail with an errno (a full disk where a real small
// file system cannot reach the moment) or acts at that moment (changes the source, swaps a folder). Nothing
// in the program installs a handler, so in the product every ask answers 0.
namespace FaultInjection {
enum class Point {
    CopyChunk,      // before each chunk of a file copy; path: the place of the copy
    ReplaceCopy,    // renaming a complete copy over its place; path: the place
    Rename,         // renaming without replacing (historizing an old copy); path: the file renamed
    MakeFolder,     // creating one level of a destination folder; path: that folder
    SyncFileSystem, // writing an item's copies to the disk; path: the destination
    ReplaceWhole,   // renaming a wholly written file (settings, counters) over its place; path: the place
};

// Answers the errno the call at point must fail with, or 0 to let it run.
using Handler = std::function<int(Point point, const QString& path)>;

// Installs the handler of a test; an empty handler switches the seam off.
void setHandler(Handler handler);

// The errno the call at point must fail with; 0 (always, in the product) to go on.
int failure(Point point, const QString& path);
} // namespace FaultInjection
