#pragma once

#include <QString>
#include <functional>

class AppContext;

// Runs a job under the lock of its job file (PlaceLock), which every process of every user and session sees, so
// that two processes never run the same job file at once (they would write the same copies and version each
// other's files): a cron start and one from a desktop session have different runtime folders. When another process runs it, the user is told
// that the job is running and the answer is 1, without running. A run already in progress in this process is
// not in the way: the run's own queue takes the job. A job file that does not exist needs no lock (the run
// reports it). Throws QvError when the job file cannot be opened to be locked.
int runLockedJob(AppContext& ctx, const QString& jobFile, const std::function<int()>& run);
