#pragma once

#include <QString>

class AppContext;

// What happens after a destination disk ran full.
enum class DriveFullAnswer {
    GoOn = 0,  // the next file
    Retry = 1, // the same file (or folder) again
    Stop = 2,  // the run ends
};

// Tells that the disk holding place is full while file (or a folder) was written, and asks what to do: retry
// or stop. In a run started with "/silent" nobody is asked: the message window says that the path was not
// backed up further and the answer is Stop. Counts one failed file.
DriveFullAnswer askDriveFull(AppContext& ctx, const QString& file, const QString& place);
