#include "app/ui/JobRunLock.h"

#include "platform/ExclusiveFileLock.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

int runLockedJob(AppContext& ctx, const QString& jobFile, const std::function<int()>& run)
{
    if (ctx.run.backupRunning)
        return run();
    const std::optional<QString> key = ExclusiveFileLock::identityKey(u"job"_s, jobFile);
    if (!key)
        return run();
    const std::optional<ExclusiveFileLock> lock = ExclusiveFileLock::tryAcquire(*key);
    if (!lock) {
        ctx.ui.messageBox(ctx.tr(u"Der Auftrag %1 wird bereits ausgeführt."_s, {jobFile}), vb::Exclamation,
                          ctx.programTitle);
        return 1;
    }
    return run();
}
