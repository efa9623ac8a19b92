#include "notify/MessageWindowRules.h"

#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

namespace MessageWindowRules {
Settings read(AppContext& ctx)
{
    Registry& registry = ctx.registry;
    const RegRoot root = registry.settingsRoot();
    Settings settings;
    settings.onlyAtWorseMessages =
        registry.RegGetDword(root, RegKeys::Settings, u"ShowMsgWindowOnlyAtWorseMessages"_s, 0) == 1;
    settings.noInterruption = registry.RegGetDword(root, RegKeys::Settings, u"Ohne Unterbruch"_s, 1) != 0;
    settings.serviceSilent = ctx.ServiceMode && ctx.run.SilentSwitch;
    return settings;
}

Window decide(const Settings& settings, bool warning, bool endOfRun, qint32 warningsCounted)
{
    if (settings.serviceSilent)
        return Window::Keep;
    if (!settings.onlyAtWorseMessages)
        return (!settings.noInterruption || endOfRun) ? Window::Show : Window::Keep;
    if (endOfRun) {
        if (warningsCounted == 0)
            return Window::Close;
        return settings.noInterruption ? Window::Show : Window::Keep;
    }
    return (warning && !settings.noInterruption) ? Window::Show : Window::Keep;
}
} // namespace MessageWindowRules
