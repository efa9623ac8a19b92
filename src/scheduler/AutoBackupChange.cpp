/*
 * Chooses how the definitions are read for editing and, after a change, stamps it and notifies a
 * background instance, starting one only when none answers the reload command.
 */
#include "scheduler/AutoBackupChange.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupChangeStamp.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoBackupReload.h"
#include "scheduler/SilentBackupChannel.h"
#include "util/LocalCommandClient.h"

using namespace Qt::StringLiterals;

bool readAutoBackupsForEdit(AppContext& ctx)
{
    return ctx.run.silentSwitch ? reloadAutoBackups(ctx) : loadRecordset(ctx);
}

void announceAutoBackupChange(AppContext& ctx, const QString& program)
{
    stampAutoBackupChange(ctx);
    if (ctx.serviceMode || ctx.run.silentSwitch)
        return;
    // A reply means a background instance received the reload.
    if (LocalCommandClient::send(SilentBackupChannel::serverName(), u"reload"_s).has_value())
        return;
    SilentBackupChannel::ensureBackgroundInstance(program);
}
