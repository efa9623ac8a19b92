#include "app/ui/JobRunLock.h"

#include "engine/AppContext.h"
#include "platform/PlaceLock.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

int runLockedJob(AppContext& ctx, const QString& jobFile, const std::function<int()>& run)
{
    // Only a regular file is locked: anything else (a FIFO, a device) is refused by the load with its reason.
    if (ctx.run.backupRunning || !QFileInfo(jobFile).isFile())
        return run();
    const std::optional<PlaceLock> lock = PlaceLock::tryAcquire(jobFile, PlaceLock::Mode::Exclusive);
    if (!lock) {
        ctx.ui.messageBox(ctx.tr(u"Der Auftrag %1 wird bereits ausgeführt."_s, {jobFile}), vb::Exclamation,
                          ctx.programTitle);
        return 1;
    }
    return run();
}
