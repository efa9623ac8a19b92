#include "app/CommandLineItem.h"

#include "app/CommandLine.h"
#include "engine/ItemPathRules.h"
#include "engine/ShowMessage.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

bool subAddPathToBackup(AppContext& ctx, const CommandLine& commandLine)
{
    if (commandLine.addSource.isEmpty())
        return false;
    for (const QString& path : {commandLine.addSource, commandLine.addDestination}) {
        if (!JobItems::fitsField(path, JobItems::PathFieldWidth)) {
            ShowMessage(ctx, {.text = ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                             {QString::number(JobItems::PathFieldWidth), path}),
                              .buttons = vb::Critical});
            return false;
        }
    }
    if (const QString problem = enteredItemProblem(ctx, commandLine.addSource, commandLine.addDestination);
        !problem.isEmpty()) {
        ShowMessage(ctx, {.text = problem, .buttons = vb::Critical});
        return false;
    }
    JobItem item;
    item.BackupFrom = commandLine.addSource;
    item.BackupTo = commandLine.addDestination;
    item.Checked = true;
    item.bPreservePath = !commandLine.direct;
    item.bEncrypted = commandLine.encrypt;
    item.iZipFormat = commandLine.zip ? 1 : 0;
    JobItems::addItem(*ctx.job.table, item);
    ctx.job.mblnChanged = true;
    return true;
}

int addItemAndClose(AppContext& ctx, const CommandLine& commandLine)
{
    if (!subAddPathToBackup(ctx, commandLine))
        return 1;
    if (commandLine.chk)
        subSetTaskProperty(*ctx.job.table, u"CHK"_s, u"1"_s);
    return SaveBackupSet(ctx, commandLine.jobFile) ? 0 : 1;
}
