#pragma once

#include "engine/BackupLog.h"
#include "engine/Exclusions.h"
#include "engine/SourceWalk.h"
#include "engine/StoredFilesList.h"
#include "platform/BackupPlaceLocks.h"
#include "store/JobItems.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <map>

class AppContext;
class LogMailer;
class LogPrinter;

// A backup run over the current job's active items: options, before- and after-scripts, the log, the walk of
// every item, and the end-of-run message. Also the space calculation (RunMode 3).
class BackupRun {
public:
    BackupRun(AppContext& ctx, LogPrinter& printer, LogMailer& mailer);

    // The entry of every run: opens jobFile (empty: the current job), runs it, reports the result; in
    // silentMode a request during a run is queued (once per job file) and run afterwards, first in first out.
    void makeBackupNow(const QString& jobFile);
    // False, after telling the user, while a run is in progress.
    bool canStartRun();
    void cancelBackup();
    // Ctrl-C or SIGTERM: cancels as the cancel button does, but asks nothing; the file being written is dropped
    // (its old copy stays) and the log gets its cancel line.
    void cancelWithoutQuestion();
    // The space a backup of the current job needs (RunMode 3): walks every active item without writing and
    // reports the total through the message window.
    void calculateSpace();

    // The exit code of a one-shot run: 1 when the run reported errors, 2 when files failed, else 0.
    int exitCode() const;
    // The files the last run copied (the first 1000), for the list of saved files.
    const StoredFilesList& storedFiles() const { return m_storedFiles; }

private:
    // The job's title in the messages of a run; a job never saved is "(ohne Namen)".
    QString messageTitle(const QString& jobFile) const;
    void startBackup();
    void backUpItem(const JobItem& item);
    void readRunOptions();
    void backUpSource(qint32 itemId, QString source, const QString& destination, const SourceOptions& options);
    // A destination "[LABEL]/path" with the label replaced by where that medium is mounted now; a second medium
    // of the same name is named in the log.
    QString followVolumeLabel(const QString& destination);
    bool destinationAvailable(const QString& destination);
    // A message of the run (the message window during a run, else a box).
    void report(const QString& text, int buttons);
    bool lockDestination(const QString& destination);
    bool sourceAvailable(qint32 itemId, const QString& source);
    bool sourceApartFromDestination(qint32 itemId, const QString& source, const QString& destination);
    void keepCopiesOfEmptySource(qint32 itemId, const QString& source, const QString& backupRoot);
    void syncItem(qint32 itemId, const QString& destination, qint64 copied);
    static QString sourceFolderOrFile(const QString& source);
    void rememberBackupPlaces(const JobItem& current, const QString& source, const QString& destination);

    AppContext& m_ctx;
    LogPrinter& m_printer;
    LogMailer& m_mailer;
    Exclusions m_exclusions;
    BackupLog m_log;
    StoredFilesList m_storedFiles;
    QSet<QString> m_versionedSources; // lower-case sources ending in "/" of the job's items that keep versions
    QString m_enteredDestination;     // the current item's destination before its variables were expanded
    QList<JobItem> m_items;           // the job's items, read at the start of the run
    QHash<qint32, QString> m_expandedDestinations;           // of the items run so far, by item id
    QHash<qint32, qint64> m_countsBeforehand;                // the items' files counted at the run's start
    BackupPlaceLocks m_destinationLocks; // held until the end of the run
};
