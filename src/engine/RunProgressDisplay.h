#pragma once

#include <QString>

class AppContext;
struct RunFigures;

// Shows the run's progress (ctx.run.progress) in the views: the bar of the whole run and the item's bar, the
// time left with the speed, and in a run without the main window the tray tip with the percentage. At most
// ten times a second by the program's clock; finalShow shows the run's last figures whatever the time.
void showRunProgress(AppContext& ctx);
void finalShowRunProgress(AppContext& ctx);

// "Noch etwa 3 Minuten – 42,5 MB/s"; the speed alone while the time left is unknown; empty while both are.
QString timeLeftText(AppContext& ctx, const RunFigures& figures);
