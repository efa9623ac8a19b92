#pragma once

#include "util/UiPort.h"

#include <QString>

class AppContext;

// The question for file on the disk holding place, with its texts.
DriveFullQuestion driveFullQuestion(AppContext& ctx, const QString& file, const QString& place);

// Tells that the disk holding place is full while file (or a folder) was written, and asks what to do: retry
// or stop. In a run started with "/silent" nobody is asked: the message window says that the path was not
// backed up further and the answer is Stop. Counts one failed file.
DriveFullAnswer askDriveFull(AppContext& ctx, const QString& file, const QString& place);
