/*
 * Turns an "/add" request into one job item and, on the windowless "/add ... /close" path, saves
 * the job. addItemAndClose first picks the file to save into, then calls addPathToBackup. That
 * function checks both field widths and enteredItemProblem before it appends the item to
 * ctx.job.table and marks the job changed. Only after a successful add are "/chk" and the save
 * applied.
 */
#include "app/CommandLineItem.h"

#include "app/CommandLine.h"
#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/ItemPathRules.h"
#include "engine/ShowMessage.h"
#include "platform/PathStatus.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"

using namespace Qt::StringLiterals;

bool addPathToBackup(AppContext& ctx, const CommandLine& commandLine)
{
    // Without a source nothing was asked for, so no message is shown and nothing is added.
    if (commandLine.addSource.isEmpty())
        return false;
    // Both paths are checked against the stored field width before any other check, so an overlong
    // destination is refused even when the source is fine.
    for (const QString& path : {commandLine.addSource, commandLine.addDestination}) {
        if (!JobItems::fitsField(path, JobItems::PathFieldWidth)) {
            showMessage(ctx, {.text = ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                             {QString::number(JobItems::PathFieldWidth), path}),
                              .buttons = vb::Critical});
            return false;
        }
    }
    if (const QString problem = enteredItemProblem(ctx, commandLine.addSource, commandLine.addDestination);
        !problem.isEmpty()) {
        showMessage(ctx, {.text = problem, .buttons = vb::Critical});
        return false;
    }
    JobItem item;
    item.backupFrom = commandLine.addSource;
    item.backupTo = commandLine.addDestination;
    item.checked = true;
    item.preservePath = !commandLine.direct;
    item.encrypted = commandLine.encrypt;
    item.zipFormat = commandLine.zip ? ZipFormat::Zipped : ZipFormat::Plain;
    JobItems::addItem(*ctx.job.table, item);
    ctx.job.changed = true;
    return true;
}

int addItemAndClose(AppContext& ctx, const CommandLine& commandLine)
{
    // A named job is saved where it was loaded from. One that is there but could not be loaded is never written
    // over with the new item alone.
    QString target = commandLine.jobFile;
    // A job that loaded has a fileName, which wins over the command-line name. If a named file
    // exists while fileName stays empty, it failed to load, and returning 1 keeps it as it is.
    if (!target.isEmpty() && !ctx.job.fileName.isEmpty())
        target = ctx.job.fileName;
    else if (!target.isEmpty() && PathStatus::exists(target))
        return 1;
    if (!addPathToBackup(ctx, commandLine))
        return 1;
    if (commandLine.chk)
        setTaskProperty(*ctx.job.table, u"CHK"_s, u"1"_s);
    // An empty target is passed to saveBackupSet as it is; the exit code is 0 only for a
    // successful save.
    return saveBackupSet(ctx, target) ? 0 : 1;
}
