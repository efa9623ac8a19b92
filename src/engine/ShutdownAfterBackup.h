#pragma once

class AppContext;
class BackupRun;
class SessionControl;

// "Start the backup and shut the computer down": asks first, saves unsaved changes of the job, runs it, and
// then powers the computer off through the session control. Answers whether the power-off was requested.
bool subStartBackupAndShutdown(AppContext& ctx, BackupRun& run, SessionControl& session);
