#include "engine/BackupRun.h"
#include "engine/VerifyBackup.h"
#include "engine/VerifyList.h"
#include "store/EncryptionPassword.h"

#include "engine/AbsentMedia.h"
#include "engine/AppContext.h"
#include "engine/ArchiveState.h"
#include "engine/BackupLog.h"
#include "engine/BackupSet.h"
#include "engine/DrivePath.h"
#include "engine/FileCount.h"
#include "engine/GenerationFreeUp.h"
#include "engine/ItemPathRules.h"
#include "engine/PathVariables.h"
#include "engine/PlainCopyRemoval.h"
#include "engine/RemoteBackupPath.h"
#include "engine/RunPause.h"
#include "engine/RunProgressDisplay.h"
#include "engine/ShellAndWait.h"
#include "engine/ShowMessage.h"
#include "engine/SizeText.h"
#include "engine/SourceWalk.h"
#include "engine/DiscPath.h"
#include "engine/TapePath.h"
#include "engine/VolumeLabel.h"
#include "platform/DirectoryReader.h"
#include "platform/FileSystemSync.h"
#include "platform/MountTable.h"
#include "platform/PathContainment.h"
#include "platform/PathStatus.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "util/QvError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {
const QString countingText = u"Dateien werden gezählt..."_s;

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool isFolder(const QString& path)
{
    return PathStatus::isFolder(path);
}

QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The folder a source's files are read from: the folder itself, or the folder of a file or a pattern.
QString sourceFolderOf(const QString& source)
{
    return isFolder(source) ? withSlash(source) : source.left(source.lastIndexOf(u'/') + 1);
}

// The folder below which an item's copies mirror its source folder.
QString backupRootOf(const QString& destination, const QString& sourceFolder, bool storeDirect)
{
    return withoutSlash(storeDirect ? withSlash(destination)
                                    : withSlash(destination) + DrivePath::mirroredFolder(sourceFolder));
}

// Takes a file pattern ("*.txt") off the end of source and returns it; "*.*" when source names no pattern.
QString takePattern(QString& source)
{
    const QString lastPart = source.mid(source.lastIndexOf(u'/') + 1);
    if (!lastPart.contains(u'*') && !lastPart.contains(u'?'))
        return u"*.*"_s;
    source.chop(lastPart.size());
    return lastPart;
}

// The number of an item's files where it is cheap to know before the item starts: a file is one, a folder
// without its sub-folders is read once, a folder with them has the count remembered from an earlier run.
std::optional<qint64> countBeforehand(AppContext& ctx, const JobItem& item)
{
    if (item.isSpecialSource() || item.backupFrom.contains(u'['))
        return std::nullopt;
    QString source = item.backupFrom;
    const QString pattern = takePattern(source);
    if (!isFolder(source))
        return PathStatus::exists(source) ? std::optional<qint64>(1) : std::nullopt;
    source = withSlash(source);
    if (item.includeSubFolders)
        return rememberedFileCount(ctx, source);
    return countOfSubFiles(ctx, source, pattern, ctx.run.cancelRequested);
}

// The before- and after-scripts are the user's own command lines: running them is the job.
QStringList shellArguments(const QString& commandLine)
{
    return {u"-c"_s, commandLine};
}
} // namespace

BackupRun::BackupRun(AppContext& ctx, LogPrinter& printer, LogMailer& mailer)
    : m_ctx(ctx), m_printer(printer), m_mailer(mailer)
{
}

void BackupRun::report(const QString& text, int buttons)
{
    MessageRequest request;
    request.text = text;
    request.buttons = buttons;
    showMessage(m_ctx, request);
}

bool BackupRun::canStartRun()
{
    if (!m_ctx.run.backupRunning)
        return true;
    m_ctx.ui.messageBox(m_ctx.tr(u"Es wird bereits eine Sicherung durchgeführt!"_s), vb::OKOnly,
                        m_ctx.tr(u"%Productname%"_s));
    return false;
}

QString BackupRun::messageTitle(const QString& jobFile) const
{
    const QString title = titleOfJob(jobFile);
    return title.isEmpty() ? m_ctx.tr(u"(ohne Namen)"_s) : title;
}

void BackupRun::cancelBackup()
{
    m_ctx.run.cancelRequested = true;
}

void BackupRun::cancelWithoutQuestion()
{
    m_ctx.run.cancelRequested = true;
    m_ctx.run.cancelWithoutQuestion = true;
}

void BackupRun::calculateSpace()
{
    RunState& run = m_ctx.run;
    run.runMode = RunMode::SpaceCalculation;
    makeBackupNow(QString());
    if (!run.lastRunCancelled) {
        RunMessage entry; // an information entry of the message window
        entry.time = m_ctx.clock.now();
        entry.text = m_ctx.tr(u"Die Sicherung benötigt %1 an Speicherplatz."_s, {formatSize(run.totalBytes)});
        entry.iconWord = u"information"_s;
        entry.buttons = vb::Information;
        m_ctx.ui.addRunMessage(entry);
    }
    run.runMode = RunMode::Backup;
}

int BackupRun::exitCode() const
{
    if (m_ctx.run.backupErrors > 0)
        return 1;
    return m_ctx.run.failedFiles > 0 ? 2 : 0;
}

void BackupRun::makeBackupNow(const QString& jobFile)
{
    RunState& run = m_ctx.run;
    if (run.silentMode) {
        if (run.backupRunning) {
            if (!run.jobQueue.contains(jobFile)) // a job waiting already runs once for both requests
                run.jobQueue.append(jobFile);
            return;
        }
        m_ctx.ui.setStatusText(m_ctx.tr(countingText));
    } else if (!canStartRun()) {
        return;
    }
    run.backupRunning = true;
    run.runSucceeded = false;
    m_ctx.ui.runStarted();
    if (jobFile.isEmpty() || loadBackupSet(m_ctx, jobFile, false, false, QString()))
        startBackup();

    if (run.runMode == RunMode::Backup) {
        const QString title = messageTitle(m_ctx.job.fileName.isEmpty() ? jobFile : m_ctx.job.fileName);
        // A run that went through but reported errors says so: "completed" would hide them.
        const QString headline =
            !run.runSucceeded      ? m_ctx.tr(u"Das Backup %1 konnte nicht abgeschlossen werden."_s, {title})
            : run.backupErrors > 0 ? m_ctx.tr(u"Das Backup %1 wurde mit Fehlern beendet."_s, {title})
                                   : m_ctx.tr(u"Das Backup %1 wurde durchgeführt."_s, {title});
        MessageRequest request;
        request.text = headline + u"\r\n"_s + m_ctx.tr(u"Anzahl gesicherte Dateien:"_s) + u' ' +
                       QString::number(run.backedUpFiles) + u"\r\n"_s + m_ctx.tr(u"Anzahl geprüfte Dateien:"_s) + u' ' +
                       QString::number(run.filesWalked - run.filesExcluded);
        request.buttons = vb::Information | vb::EndOfRunMessage;
        request.silentAnswer = vb::Yes;
        showMessage(m_ctx, request);
    }
    if (run.silentMode) {
        m_ctx.ui.setTrayTip(
            run.runSucceeded
                ? m_ctx.tr(u"Das Backup %1 wurde um %2 abgeschlossen."_s,
                           {messageTitle(m_ctx.job.fileName), m_ctx.clock.now().toString(u"HH:mm"_s)})
                : m_ctx.tr(u"Das Backup %1 konnte nicht abgeschlossen werden."_s, {messageTitle(m_ctx.job.fileName)}));
        if (!run.jobQueue.isEmpty()) {
            const QString next = run.jobQueue.takeFirst();
            run.backupRunning = false;
            m_ctx.ui.runFinished();
            makeBackupNow(next);
            return;
        }
    }
    run.backupRunning = false;
    m_ctx.ui.runFinished();
}

void BackupRun::readRunOptions()
{
    RunState& run = m_ctx.run;
    Settings& settings = m_ctx.settings;
    run.noInterruption = settings.isOn(Setting::NoInterruption);
    run.copyOpenFiles = settings.isOn(Setting::BackupOpenFiles);
    run.lockWaitSeconds = std::clamp(settings.number(Setting::LockWaitSeconds), 0, 3600);
    run.alwaysHistorizedTypes.clear();
    if (settings.isOn(Setting::HistorizedTypesOn)) {
        QString types = settings.text(Setting::HistorizedTypes);
        types.remove(u' ');
        run.alwaysHistorizedTypes = types.split(u';', Qt::SkipEmptyParts);
    }
    Recordset& table = *m_ctx.job.table;
    const QString nap = taskProperty(table, u"NAP"_s, u"2"_s);
    run.quickModeRun = nap == u"2"_s ? settings.isOn(Setting::QuickMode) : nap == u"1"_s;
    run.deleteDestination = run.runMode == RunMode::Backup && taskProperty(table, u"DELDEST"_s, u"0"_s) != u"0"_s;
    run.synchronisation = taskProperty(table, u"SYNC"_s, u"0"_s) != u"0"_s;
    run.keepArchiveBit = taskProperty(table, u"ANZ"_s, u"0"_s) != u"0"_s;
    run.verifyRun = taskProperty(table, u"CHK"_s, u"0"_s) != u"0"_s;
}

void BackupRun::startBackup()
{
    RunState& run = m_ctx.run;
    Recordset& table = *m_ctx.job.table;
    run.cancelRequested = false;
    run.backupErrors = 0;
    run.failedFiles = 0;
    run.incrementVariableCounter = true;
    readRunOptions();

    // The job's scripts are on its properties row (before: BackupFrom, after: BackupTo).
    QString beforeScript;
    QString afterScript;
    taskProperty(table, u"IKR"_s, QString());
    if (!table.eof()) {
        beforeScript = table.field(JobColumn::BackupFrom).toString().trimmed();
        afterScript = table.field(JobColumn::BackupTo).toString().trimmed();
    }
    run.loggingActive = false;
    if (run.runMode == RunMode::Backup) {
        if (!beforeScript.isEmpty()) {
            ShellOptions options;
            options.idlePriority = true;
            shellAndWait(u"/bin/sh"_s, shellArguments(beforeScript), options);
        }
        run.loggingActive = m_ctx.settings.isOn(Setting::LoggingOn) ||
                            taskProperty(table, u"LOGMAIL"_s, u"0"_s) == u"1"_s ||
                            taskProperty(table, u"LOGPRINT"_s, u"0"_s) == u"1"_s;
    }
    if (run.loggingActive)
        m_log.open(m_ctx, m_ctx.job.fileName);

    const QList<JobItem> items = JobItems::readItems(table);
    m_items = items;
    m_expandedDestinations.clear();
    run.jobSources.clear();
    for (const JobItem& item : items)
        if (!item.isSpecialSource() && !item.backupFrom.contains(u'['))
            run.jobSources.append(sourceFolderOrFile(item.backupFrom));
    m_versionedSources.clear(); // a folder that is itself an item with versions keeps them below other items too
    for (const JobItem& item : items)
        if (item.keepVersions)
            m_versionedSources.insert(withSlash(item.backupFrom).toLower());
    const qsizetype active = std::count_if(items.begin(), items.end(), [](const JobItem& i) { return i.checked; });
    m_storedFiles.clear();
    run.backedUpFiles = 0;
    run.filesWalked = 0;
    run.filesExcluded = 0;
    run.totalBytes = 0;
    m_ctx.ui.setFileText(m_ctx.tr(countingText));
    m_exclusions.prepareExcludedList(m_ctx);
    run.verifyList.reset();
    if (run.runMode == RunMode::Backup && run.verifyRun) {
        try {
            run.verifyList = std::make_shared<VerifyList>();
        } catch (const QvError& error) {
            showWorkError(m_ctx, FailedWork::StartingRun, error.number(), error.description());
        }
    }

    m_countsBeforehand.clear();
    QList<std::optional<qint64>> counts;
    for (const JobItem& item : items) {
        if (!item.checked)
            continue;
        counts.append(countBeforehand(m_ctx, item));
        if (counts.last())
            m_countsBeforehand.insert(item.idBackup, *counts.last());
    }
    run.progress.start(m_ctx.clock.now(), counts);

    qsizetype done = 0;
    for (const JobItem& item : items) {
        if (!item.checked)
            continue;
        ++done;
        m_ctx.ui.setStatusText(m_ctx.tr(u"%1 von %2 in Arbeit..."_s, {QString::number(done), QString::number(active)}));
        backUpItem(item);
        if (run.cancelRequested)
            break;
        pauseBackup(m_ctx);
        showRunProgress(m_ctx);
    }
    run.progress.finish(!run.cancelRequested);
    finalShowRunProgress(m_ctx);
    ArchiveState::close(m_ctx);

    if (run.runMode == RunMode::Backup && run.verifyRun) {
        if (run.backupErrors == 0 && !run.cancelRequested)
            verifyLastBackup(m_ctx);
        run.verifyList.reset();
    }

    if (run.cancelRequested) {
        run.runSucceeded = false;
        ++run.backupErrors;
        if (run.loggingActive)
            BackupLog::addCancelLine(m_ctx);
    } else {
        run.runSucceeded = true;
    }
    if (run.loggingActive) {
        m_log.writeFooter(m_ctx);
        m_log.printIfWanted(m_ctx, m_printer);
        m_log.mailIfWanted(m_ctx, m_mailer);
    }
    if (run.runMode == RunMode::Backup) {
        if (run.loggingActive && taskProperty(table, u"LOGDELETE"_s, u"0"_s) == u"1"_s)
            QFile::remove(m_log.filePath());
        if (!afterScript.isEmpty())
            QProcess::startDetached(u"/bin/sh"_s, shellArguments(afterScript));
    }
    run.lastRunCancelled = run.cancelRequested;
    run.cancelRequested = false;
    run.cancelWithoutQuestion = false;
    run.backupPlaces.clear();
    run.jobSources.clear();
    m_destinationLocks.clear();
}

bool BackupRun::lockDestination(const QString& destination)
{
    // Two runs writing one destination (two jobs, a job started twice, from any session or user) would historize
    // each other's copies and delete what the other just wrote; a clean-up of it or of a folder above it would
    // delete what the run relies on. The items of one run share their locks.
    if (m_destinationLocks.lockFolder(destination).isEmpty())
        return true;
    report(m_ctx.tr(u"In das Ziel %1 schreibt gerade eine andere Sicherung."_s, {destination}), vb::Critical);
    return false;
}

QString BackupRun::sourceFolderOrFile(const QString& source)
{
    // A pattern stands for its whole folder; a file or folder for itself.
    const QString lastPart = source.mid(source.lastIndexOf(u'/') + 1);
    if (lastPart.contains(u'*') || lastPart.contains(u'?'))
        return source.left(source.lastIndexOf(u'/') + 1);
    return source;
}

void BackupRun::rememberBackupPlaces(const JobItem& current, const QString& source, const QString& destination)
{
    RunState& run = m_ctx.run;
    m_expandedDestinations.insert(current.idBackup, destination);
    run.jobSources.append(sourceFolderOrFile(source));
    run.backupPlaces.clear();
    for (const JobItem& item : std::as_const(m_items)) {
        if (item.isSpecialSource())
            continue;
        // The destinations of the other items as far as they are known without asking anything: the same
        // text expands alike within a run, a text without variables is itself.
        QString itemDestination;
        if (item.idBackup == current.idBackup || item.backupTo == current.backupTo)
            itemDestination = destination;
        else if (m_expandedDestinations.contains(item.idBackup))
            itemDestination = m_expandedDestinations.value(item.idBackup);
        else if (!item.backupTo.contains(u'[') && item.backupTo.startsWith(u'/'))
            itemDestination = item.backupTo;
        const QString itemSource = item.idBackup == current.idBackup ? source : item.backupFrom;
        if (itemDestination.isEmpty() || itemSource.contains(u'['))
            continue;
        const QString folder = sourceFolderOf(sourceFolderOrFile(itemSource));
        run.backupPlaces.append({backupRootOf(itemDestination, folder, !item.preservePath), folder});
    }
}

bool BackupRun::destinationAvailable(const QString& destination)
{
    // A destination that is no absolute path (a volume label that names no mounted medium, a relative path)
    // is never written relative to the working folder. Below /media, /run/media, /mnt and the mount points of
    // fstab the medium must really be mounted: never write into the empty folder of an unplugged disk.
    QString problem = destinationProblem(m_ctx, destination);
    const MountTable mounts = m_ctx.mounts();
    if (const QString systemType = mounts.systemFileSystemOf(destination); problem.isEmpty() && !systemType.isEmpty())
        problem = m_ctx.tr(u"Das Ziel liegt auf dem Systemdateisystem %1, dorthin wird nicht gesichert: %2"_s,
                           {systemType, destination});
    if (problem.isEmpty() && !m_ctx.media.isMounted(destination, mounts))
        problem = m_ctx.tr(u"Datenträger %1 ist nicht verfügbar."_s, {m_ctx.media.rootOf(destination)});
    if (problem.isEmpty())
        return true;
    report(problem, vb::Critical);
    return false;
}

QString BackupRun::followVolumeLabel(const QString& destination)
{
    const LabelledDestination labelled = resolveVolumeLabel(destination, m_ctx.mounts());
    if (!labelled.otherCarriers.isEmpty())
        BackupLog::addMessageLine(
            m_ctx.run, m_ctx.clock.now().time(),
            m_ctx.tr(u"Mehrere Datenträger tragen den Namen %1: gesichert wird auf %2, nicht auf %3."_s,
                     {volumeLabelOf(destination), labelled.destination, labelled.otherCarriers.join(u", "_s)}));
    return labelled.destination;
}

void BackupRun::backUpItem(const JobItem& item)
{
    RunState& run = m_ctx.run;
    const qint32 itemId = item.idBackup;
    run.itemFilesWalked = 0;
    run.generationalItem = false;
    run.freeUpSpace = false;
    run.keepDeletedCopies = false;
    Recordset& table = *m_ctx.job.table;
    table.moveFirst();
    table.find(JobColumn::IdBackup + u" = "_s + QString::number(itemId));
    m_exclusions.prepareItemExclusions(m_ctx, table);

    if (run.runMode == RunMode::FullCheck && !run.checkPassword.isEmpty()) {
        run.encryptionPassword = run.checkPassword;
    } else {
        try {
            run.encryptionPassword = EncryptionPassword::read(m_ctx.registry);
        } catch (const QvError&) {
            run.encryptionPassword.clear(); // asked for when a file needs it
        }
    }
    QString source = expandSourceVariables(m_ctx, item.backupFrom);
    m_exclusions.setItemSourceFolder(source);
    QString destination = expandDestinationVariables(m_ctx, followVolumeLabel(item.backupTo));
    if (run.loggingActive)
        BackupLog::addItemLines(m_ctx, source, destination);
    m_ctx.ui.setItemPaths(source, destination);
    run.progress.nextItem(source);
    destination = withSlash(destination);
    if (run.cancelRequested)
        return;

    const auto notYetSupported = [this](const QString& text) { report(text, vb::Exclamation); };
    if (item.isSpecialSource()) {
        notYetSupported(
            m_ctx.tr(u"Diese Art von Quelle wird in dieser Version noch nicht unterstützt: %1"_s, {item.backupFrom}));
        return;
    }
    if (run.runMode != RunMode::SpaceCalculation) {
        if (isRemoteBackupPath(destination) || isTapeDestination(destination) || isDiscWriterPath(destination)) {
            notYetSupported(
                m_ctx.tr(u"Dieses Ziel wird in dieser Version noch nicht unterstützt: %1"_s, {item.backupTo}));
            return;
        }
        if (!destinationAvailable(destination) || !lockDestination(destination))
            return;
    }
    m_enteredDestination = item.backupTo;
    rememberBackupPlaces(item, source, destination);
    const qint64 copiedBefore = run.backedUpFiles;
    const qint64 problemsBefore = run.backupErrors + run.failedFiles;
    backUpSource(itemId, source, destination,
                 {.subfolders = item.includeSubFolders,
                  .versioned = item.keepVersions,
                  .storeDirect = !item.preservePath,
                  .encrypt = item.encrypted,
                  .zip = item.zipped()});
    markDestinationBackedUp(m_ctx, item.backupTo, destination);
    // An item that copied nothing has nothing to make durable (the sync would write other programs' data).
    if (run.runMode == RunMode::Backup && run.backedUpFiles != copiedBefore)
        syncItem(itemId, destination, run.backedUpFiles - copiedBefore);
    // The plain copies of an item switched to encryption go once its encrypted copies are in place.
    if (run.runMode == RunMode::Backup && item.encrypted && !run.cancelRequested &&
        run.backupErrors + run.failedFiles == problemsBefore && PlainCopyRemoval::requested(m_ctx, item)) {
        const QString sourceFolder = sourceFolderOf(sourceFolderOrFile(source));
        const QString folder = backupRootOf(destination, sourceFolder, !item.preservePath);
        const qint64 removed = PlainCopyRemoval::removeCoveredPlainCopies(m_ctx, item, sourceFolder, folder);
        BackupLog::addMessageLine(
            run, m_ctx.clock.now().time(),
            m_ctx.tr(u"%1 unverschlüsselte Kopien in %2 entfernt."_s, {QString::number(removed), folder}));
    }
}

void BackupRun::syncItem(qint32 itemId, const QString& destination, qint64 copied)
{
    const int error = FileSystemSync::syncFileSystemOf(destination);
    if (error == 0)
        return;
    // The copies may be lost with the next power cut or when the disk is pulled: none of them counts as saved.
    RunState& run = m_ctx.run;
    run.backedUpFiles -= copied;
    run.failedFiles += copied;
    report(m_ctx.tr(u"Die Dateien des Backups #%1 konnten nicht auf den Datenträger geschrieben werden "
                    u"(%2): %3"_s,
                    {QString::number(itemId), destination, QString::fromLocal8Bit(std::strerror(error))}),
           vb::Critical);
}

bool BackupRun::sourceAvailable(qint32 itemId, const QString& source)
{
    // An unplugged disk leaves its mount folder empty (or gone): that is no source whose files were all
    // deleted, and its backup must stay as it is. Files of /proc, /sys and the like read as empty or endless.
    const QString fsType = MountTable().systemFileSystemOf(source);
    const bool pseudo = !fsType.isEmpty();
    if (!pseudo && !AbsentMedia(m_ctx).holds(source))
        return true;
    report(pseudo ? m_ctx.tr(u"Die Quelle #%1 liegt auf dem Systemdateisystem %2 und wird nicht gesichert: "
                             u"%3"_s,
                             {QString::number(itemId), fsType, source})
                  : m_ctx.tr(u"Die Quelle #%1 kann nicht gefunden werden: %2"_s, {QString::number(itemId), source}),
           vb::Critical);
    return false;
}

bool BackupRun::sourceApartFromDestination(qint32 itemId, const QString& source, const QString& destination)
{
    // A source inside its destination would be deleted by the removal of deleted files or by "delete the
    // destination first"; a destination inside its source would be backed up into itself one level deeper
    // every run. The item editor refuses such items; a job written elsewhere or a link changed since is caught
    // here.
    const QString problem = overlapProblem(m_ctx, source, destination);
    if (problem.isEmpty())
        return true;
    if (PathContainment::isAtOrBelow(source, destination) && PathContainment::isAtOrBelow(destination, source))
        report(m_ctx.tr(u"Der Quellpfad für das Backup #%1 ist derselbe wie dessen Zielpfad. Dies wird nicht "
                        u"unterstützt: %2"_s,
                        {QString::number(itemId), destination}),
               vb::Critical);
    else
        report(m_ctx.tr(u"Backup #%1:"_s, {QString::number(itemId)}) + u' ' + problem, vb::Critical);
    return false;
}

void BackupRun::keepCopiesOfEmptySource(qint32 itemId, const QString& source, const QString& backupRoot)
{
    RunState& run = m_ctx.run;
    if (run.runMode != RunMode::Backup || !(run.synchronisation || run.generationalItem || run.deleteDestination))
        return;
    if (!PathStatus::isEmptyFolder(source) || !PathStatus::holdsEntries(backupRoot))
        return;
    // A source that lists nothing at all while its backup holds copies is far more often a disk or share that
    // is not there than a user who deleted everything: the clean-up wizard empties a backup on purpose. Neither
    // the removal of deleted files nor "delete the destination first" touches its copies.
    run.keepDeletedCopies = true;
    report(m_ctx.tr(u"Die Quelle #%1 ist leer: %2. Ihre Sicherung wird nicht geleert; gelöschte Dateien werden "
                    u"nicht entfernt."_s,
                    {QString::number(itemId), source}),
           vb::Exclamation);
}

void BackupRun::backUpSource(qint32 itemId, QString source, const QString& destination, const SourceOptions& options)
{
    RunState& run = m_ctx.run;
    const QString pattern = takePattern(source);
    if (!sourceAvailable(itemId, source))
        return;
    const QFileInfo info(source);
    if (!info.exists()) {
        report(m_ctx.tr(u"Die Quelle #%1 kann nicht gefunden werden: %2"_s, {QString::number(itemId), source}),
               vb::Exclamation);
        return;
    }
    const bool folder = info.isDir();
    if (folder)
        source = withSlash(source);
    if (run.runMode != RunMode::SpaceCalculation) {
        if (folder && !sourceApartFromDestination(itemId, source, destination))
            return;
        if (folder)
            keepCopiesOfEmptySource(itemId, source, backupRootOf(destination, source, options.storeDirect));
    }
    // The media mounted inside the source now: should one be away at a later run, its copies stay.
    if (run.runMode == RunMode::Backup && folder)
        AbsentMedia::rememberMountsBelow(m_ctx, source);
    // The number of files the item's progress is measured against (counted once: at the run's start where that
    // was cheap).
    if (!folder) {
        run.itemFilesExpected = 1;
    } else if (m_countsBeforehand.contains(itemId)) {
        run.itemFilesExpected = m_countsBeforehand.value(itemId);
    } else if (options.subfolders) {
        m_ctx.ui.setFileText(m_ctx.tr(countingText));
        run.itemFilesExpected =
            countOfSubFiles(m_ctx, source, pattern, run.cancelRequested, {.subfolders = true, .allowSaved = true});
    } else {
        run.itemFilesExpected = countOfSubFiles(m_ctx, source, pattern, run.cancelRequested);
    }
    run.progress.itemCounted(run.itemFilesExpected);
    WalkItem walkItem;
    walkItem.sourceRoot = folder ? source : source.left(source.lastIndexOf(u'/') + 1);
    walkItem.destinationRoot = destination;
    walkItem.enteredDestination = m_enteredDestination;
    walkItem.onlyChangedFiles = m_ctx.job.onlyChangedFiles;
    walkItem.versionedSources = m_versionedSources;
    walkItem.copyTimes = CopyTimes::ofFileSystem(m_ctx.mounts().fileSystemTypeOf(destination));
    SourceWalk walk(m_ctx, m_exclusions, m_log, m_storedFiles, walkItem);
    walk.backupPath(source, destination, folder, pattern, options, 0);
    // Remembered under the same path that the count above reads.
    if (!run.cancelRequested && run.itemFilesWalked >= 1001)
        rememberFileCount(m_ctx, source, run.itemFilesWalked);
}
