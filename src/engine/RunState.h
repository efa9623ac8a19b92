#pragma once

#include "engine/RunProgress.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

class ArchiveStateStore;
class VerifyList;

// Where one item of the job keeps its copies (the folder that mirrors sourceFolder), for remove-deleted.
struct BackupPlace {
    QString root;         // cleaned, without trailing "/"
    QString sourceFolder; // ends with "/"
};

// What a run does: back up, check the backup with contents (MD5) or by names and sizes only, or add up the
// space a backup would need.
enum class RunMode { Backup, FullCheck, QuickCheck, SpaceCalculation };

// The program-wide state of backup runs: mode flags, the job's options for the run, pause and cancel,
// counters and the queue of jobs requested while a run is in progress.
struct RunState {
    // Mode and flags
    RunMode runMode = RunMode::Backup;
    bool backupRunning = false;
    bool cancelRequested = false;
    bool cancelWithoutQuestion = false; // Ctrl-C or SIGTERM: the file being written is dropped, nobody is asked
    bool lastRunCancelled = false;
    bool runSucceeded = false;
    bool silentMode = false;   // no main window: "/silent" and "/start"
    bool silentSwitch = false; // "/silent" itself
    bool loggingActive = false;

    // Pause
    bool paused = false;
    QDateTime pausedUntil;

    // Options of the current run (job properties and settings)
    bool quickModeRun = false;         // the archive bit selects the files
    bool keepArchiveBit = false;       // ANZ
    std::shared_ptr<ArchiveStateStore> archiveState; // the user's archive bits, open while a run uses them
    bool verifyRun = false;            // CHK
    bool synchronisation = false;      // SYNC
    bool deleteDestination = false;    // DELDEST
    bool noInterruption = true;        // "Ohne Unterbruch"
    bool copyOpenFiles = true;         // "BackupOpenFiles"
    int lockWaitSeconds = 10;          // "LockWaitSeconds": how long an open file's copy waits for a writer
    QStringList alwaysHistorizedTypes; // "FTVersioning" when "FTVersioningOn"
    QString encryptionPassword;
    QString checkPassword; // a full check's password for encrypted copies; empty: the stored one

    // Per item
    bool freeUpSpace = false;      // the oldest generation may be deleted when the disk is full
    bool generationalItem = false; // the destination used "[generationalbackup]"
    bool incrementVariableCounter = false;
    // The numbered-generation folders whose counters advanced in the current backup run; emptied by the
    // first counter of a run (incrementVariableCounter is set at the run's start).
    QStringList advancedCounterFolders;
    qint64 itemFilesExpected = 0; // files expected in the current source
    qint64 itemFilesWalked = 0;
    RunProgress progress;           // the whole run's progress for the views
    bool keepDeletedCopies = false; // the item's source listed nothing: its copies all stay
    // Where the items of the job keep their copies, as far as they are known while the current item runs: a
    // copy is deleted only when no item that maps to its place has its original.
    QList<BackupPlace> backupPlaces;
    // Every source of the job: nothing at, below or above them is ever deleted.
    QStringList jobSources;

    // Copy of one file
    bool stopAfterThisFile = false; // the cancel dialog's "finish this file, then stop"
    bool abortThisCopy = false;     // the cancel dialog's "delete the file"
    QString lastDrive;              // media root of the last destination or temporary file

    // Counters
    qint64 backupErrors = 0;
    qint64 failedFiles = 0;
    qint64 backedUpFiles = 0;
    qint64 filesWalked = 0;
    qint64 filesExcluded = 0;
    qint64 messagesThisRun = 0; // rows the run gave the message window
    double totalBytes = 0;      // space calculation

    std::shared_ptr<VerifyList> verifyList; // the files a verifying backup run wrote

    QStringList jobQueue;
    QString logBuffer; // text collected for the log during a run
};
