/*
 * Turns RunProgress figures into view updates. showRunProgress asks updateDue first, so the views
 * change at most every UpdateIntervalMs, while finalShowRunProgress shows the figures whatever the
 * time. Both go through show, which also sets the tray tip in silent mode.
 */
#include "engine/RunProgressDisplay.h"

#include "engine/AppContext.h"
#include "engine/SizeText.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
QString durationText(AppContext& ctx, qint64 seconds)
{
    const QLocale locale = QLocale::system();
    if (seconds < 60) // in steps of five seconds, never "0 seconds"
        return ctx.tr(u"%1 Sekunden"_s, {locale.toString(qMax<qint64>(5, (seconds + 4) / 5 * 5))});
    // Rounded to the nearest minute: 89 seconds gives 1 minute, and 90 seconds gives 2.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return minutes == 1 ? ctx.tr(u"1 Minute"_s) : ctx.tr(u"%1 Minuten"_s, {locale.toString(minutes)});
    // From 60 minutes on, hours and minutes: 125 minutes reads "2 Std. 5 Min.".
    return ctx.tr(u"%1 Std. %2 Min."_s, {locale.toString(minutes / 60), locale.toString(minutes % 60)});
}

void show(AppContext& ctx)
{
    const RunFigures figures = ctx.run.progress.figures();
    ctx.ui.setProgress(ProgressBar::Total, figures.totalPercent);
    ctx.ui.setProgress(ProgressBar::Item, figures.itemPercent);
    ctx.ui.setTimeLeftText(timeLeftText(ctx, figures));
    if (ctx.run.silentMode) // the tray belongs to the background instance's runs
        ctx.ui.setTrayTip(ctx.tr(u"Wird gesichert:"_s) + u' ' +
                          ctx.tr(u"%1 %"_s, {QLocale::system().toString(figures.totalPercent)}) + u" – "_s +
                          ctx.run.progress.itemSource());
}
} // namespace

void showRunProgress(AppContext& ctx)
{
    if (ctx.run.progress.updateDue(ctx.clock.now()))
        show(ctx);
}

void finalShowRunProgress(AppContext& ctx)
{
    show(ctx);
}

QString timeLeftText(AppContext& ctx, const RunFigures& figures)
{
    // Figures sets both values at the same point, so the time left never appears without the
    // speed.
    if (!figures.bytesPerSecond)
        return {};
    const QString speed = formatSize(*figures.bytesPerSecond) + u"/s"_s;
    if (!figures.secondsLeft)
        return speed;
    return ctx.tr(u"Noch etwa %1 – %2"_s, {durationText(ctx, *figures.secondsLeft), speed});
}
