#pragma once

#include "util/ProgramMessages.h"

#include <QString>

class AppContext;

// A box when nobody runs a backup; while a run is in progress a message-window row, answered with the
// request's silentAnswer without waiting.
int showMessage(AppContext& ctx, const MessageRequest& request);

// What a handler was doing when an error escaped it.
enum class FailedWork {
    Unknown,           // the start of the program: the language may be what failed
    BackupRun,         // a run of a job
    StartingRun,       // the preparation of a run
    ScheduleCheck,     // the scheduler's tick
    MediumInserted,    // the backups started by an inserted medium
    BeforeLogOff,      // the backups before the end of the session
    BackgroundCommand, // a command sent to the background instance
    Check,             // the check of a backup
};

// The general error box of a handler: what it was doing, in words, then "[<number>] <description>". For Unknown
// "Der Fehler <number> ist aufgetreten: <description>", not translated.
void showWorkError(AppContext& ctx, FailedWork work, int number, const QString& description);
