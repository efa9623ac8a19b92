#pragma once

#include <QStringList>

// The program-wide state of backup runs: mode flags, the cancel request, counters and the queue of jobs
// requested while a run is in progress.
struct RunState {
    int RunMode = 0; // 0 backup, 1 full check, 2 quick check, 3 space calculation
    bool BackupRunning = false;
    bool CancelRequested = false;
    bool SilentMode = false;   // no main window: "/silent" and "/start"
    bool SilentSwitch = false; // "/silent" itself
    bool LoggingActive = false;
    qint64 glngBackupErrors = 0;
    qint64 giAnzFailureFiles = 0;
    qint64 miAnzBackupedFiles = 0;
    QStringList JobQueue;
    QString LogBuffer; // text collected for the log during a run
};
