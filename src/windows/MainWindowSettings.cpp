#include "windows/MainWindowSettings.h"

#include "store/Registry.h"

#include <algorithm>

using namespace Qt::StringLiterals;

MainWindowSettings MainWindowSettings::read(Registry& registry)
{
    const RegRoot root = registry.settingsRoot();
    MainWindowSettings settings;
    const auto value = [&](const QString& name, int defaultValue) {
        return int(registry.RegGetDword(root, RegKeys::Settings, name, defaultValue));
    };
    settings.Width = value(u"Width"_s, settings.Width);
    settings.Height = value(u"Height"_s, settings.Height);
    settings.windowState = value(u"WindowState"_s, Normal) == Maximized ? Maximized : Normal;
    settings.ColumnHeader1 = value(u"ColumnHeader1"_s, settings.ColumnHeader1);
    settings.ColumnHeader2 = value(u"ColumnHeader2"_s, settings.ColumnHeader2);
    return settings;
}

void MainWindowSettings::store(Registry& registry) const
{
    const RegRoot root = registry.settingsRoot();
    if (windowState != Minimized)
        registry.RegSetDword(root, RegKeys::Settings, u"WindowState"_s, windowState);
    registry.RegSetDword(root, RegKeys::Settings, u"Width"_s, Width);
    registry.RegSetDword(root, RegKeys::Settings, u"Height"_s, Height);
    registry.RegSetDword(root, RegKeys::Settings, u"ColumnHeader1"_s, ColumnHeader1);
    registry.RegSetDword(root, RegKeys::Settings, u"ColumnHeader2"_s, ColumnHeader2);
}

int MainWindowSettings::firstColumnWidth(int listWidth) const
{
    return std::max(0, std::min(ColumnHeader1, listWidth - 1440));
}
