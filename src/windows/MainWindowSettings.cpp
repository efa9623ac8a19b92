#include "windows/MainWindowSettings.h"

#include "store/Registry.h"
#include "store/Settings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

MainWindowSettings MainWindowSettings::read(Registry& registry)
{
    const Settings stored(registry);
    MainWindowSettings settings;
    settings.Width = stored.number(Setting::MainWindowWidth);
    settings.Height = stored.number(Setting::MainWindowHeight);
    settings.windowState = stored.number(Setting::MainWindowState) == Maximized ? Maximized : Normal;
    settings.ColumnHeader1 = stored.number(Setting::MainWindowColumn1);
    settings.ColumnHeader2 = stored.number(Setting::MainWindowColumn2);
    return settings;
}

void MainWindowSettings::store(Registry& registry) const
{
    Settings stored(registry);
    if (windowState != Minimized)
        stored.setNumber(Setting::MainWindowState, windowState);
    stored.setNumber(Setting::MainWindowWidth, Width);
    stored.setNumber(Setting::MainWindowHeight, Height);
    stored.setNumber(Setting::MainWindowColumn1, ColumnHeader1);
    stored.setNumber(Setting::MainWindowColumn2, ColumnHeader2);
}

int MainWindowSettings::firstColumnWidth(int listWidth) const
{
    return std::max(0, std::min(ColumnHeader1, listWidth - 1440));
}
