/*
 * Moves the main window's geometry between the settings store and this struct. read turns any
 * stored state other than Maximized into Normal, store writes all values but a minimised state,
 * and firstColumnWidth clamps the stored width to the list.
 */
#include "windows/MainWindowSettings.h"

#include "store/Registry.h"
#include "store/Settings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

MainWindowSettings MainWindowSettings::read(Registry& registry)
{
    const Settings stored(registry);
    MainWindowSettings settings;
    settings.width = stored.number(Setting::MainWindowWidth);
    settings.height = stored.number(Setting::MainWindowHeight);
    settings.windowState = stored.number(Setting::MainWindowState) == Maximized ? Maximized : Normal;
    settings.columnHeader1 = stored.number(Setting::MainWindowColumn1);
    settings.columnHeader2 = stored.number(Setting::MainWindowColumn2);
    return settings;
}

void MainWindowSettings::store(Registry& registry) const
{
    Settings stored(registry);
    // Leaving a minimised state unwritten keeps the state stored before, so the next start opens
    // normal or maximised as then.
    if (windowState != Minimized)
        stored.setNumber(Setting::MainWindowState, windowState);
    stored.setNumber(Setting::MainWindowWidth, width);
    stored.setNumber(Setting::MainWindowHeight, height);
    stored.setNumber(Setting::MainWindowColumn1, columnHeader1);
    stored.setNumber(Setting::MainWindowColumn2, columnHeader2);
}

int MainWindowSettings::firstColumnWidth(int listWidth) const
{
    // Example: listWidth 9000 and columnHeader1 6000 give min(6000, 7560) = 6000; listWidth 1000
    // gives -440, which is clamped to 0.
    return std::max(0, std::min(columnHeader1, listWidth - 1440));
}
