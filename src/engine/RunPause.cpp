/*
 * Blocks the caller while run.paused is set, until the clock reaches pausedUntil or a cancel is
 * requested. It rewrites the status text only when the whole seconds left change, then clears both
 * the pause flag and the status text.
 */
#include "engine/RunPause.h"

#include "engine/AppContext.h"
#include "util/EventYield.h"

#include <QThread>

using namespace Qt::StringLiterals;

void pauseBackup(AppContext& ctx)
{
    RunState& run = ctx.run;
    if (!run.paused)
        return;
    qint64 shownSeconds = -1;
    while (ctx.clock.now() < run.pausedUntil && !run.cancelRequested) {
        const qint64 left = ctx.clock.now().secsTo(run.pausedUntil);
        if (left != shownSeconds) {
            shownSeconds = left;
            // Up to 60 seconds the time is shown in seconds; above that in minutes, through
            // integer division plus one: 61 seconds gives 61/60+1 = 2 minutes.
            const QString rest = left <= 60 ? QString::number(left) + u' ' + ctx.tr(u"Sekunden."_s)
                                            : QString::number(left / 60 + 1) + u' ' + ctx.tr(u"Minuten."_s);
            ctx.ui.setStatusText(ctx.tr(u"Backup pausiert für"_s) + u' ' + rest);
        }
        QThread::msleep(10);
        EventYield::yieldIfDue();
    }
    run.paused = false;
    ctx.ui.setStatusText(QString());
}
