#include "engine/RunPause.h"

#include "engine/AppContext.h"
#include "util/EventYield.h"

#include <QThread>

using namespace Qt::StringLiterals;

void subPauseBackup(AppContext& ctx)
{
    RunState& run = ctx.run;
    if (!run.mblnPauseBackup)
        return;
    qint64 shownSeconds = -1;
    while (ctx.clock.now() < run.mdPauseBis && !run.CancelRequested) {
        const qint64 left = ctx.clock.now().secsTo(run.mdPauseBis);
        if (left != shownSeconds) {
            shownSeconds = left;
            const QString rest = left <= 60 ? QString::number(left) + u' ' + ctx.tr(u"Sekunden."_s)
                                            : QString::number(left / 60 + 1) + u' ' + ctx.tr(u"Minuten."_s);
            ctx.ui.setStatusText(ctx.tr(u"Backup pausiert für"_s) + u' ' + rest);
        }
        QThread::msleep(10);
        EventYield::yieldIfDue();
    }
    run.mblnPauseBackup = false;
    ctx.ui.setStatusText(QString());
}
