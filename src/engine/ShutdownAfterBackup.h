#pragma once

class AppContext;
class BackupRun;
class SessionControl;

// "Start the backup and shut the computer down": asks first, saves unsaved changes of the job, runs it, and
// then powers the computer off through the session control: at once after a clean run; after errors,
// warnings or an open message window only when the person says so once the window is closed; never after a
// cancel. Answers whether the power-off was requested.
bool backupThenShutdown(AppContext& ctx, BackupRun& run, SessionControl& session);
