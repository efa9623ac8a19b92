/*
 * Reads the message-window settings and the instance's role into Settings, and decides from them,
 * for each run message, whether the window shows, closes or is left as it is.
 */
#include "notify/MessageWindowRules.h"

#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

namespace MessageWindowRules {
Settings read(AppContext& ctx)
{
    Settings settings;
    settings.onlyAtWorseMessages = ctx.settings.number(Setting::MessageWindowOnlyAtWarnings) == 1;
    settings.noInterruption = ctx.settings.isOn(Setting::NoInterruption);
    settings.serviceSilent = ctx.serviceMode && ctx.run.silentSwitch;
    return settings;
}

Window decide(const Settings& settings, bool warning, bool endOfRun, qint32 warningsCounted)
{
    if (settings.serviceSilent)
        return Window::Keep;
    if (!settings.onlyAtWorseMessages)
        return (!settings.noInterruption || endOfRun) ? Window::Show : Window::Keep;
    // With only-at-warnings on, a run that ends without a counted warning closes the window. With
    // warnings, it shows only under noInterruption, because otherwise each warning already showed
    // it below.
    if (endOfRun) {
        if (warningsCounted == 0)
            return Window::Close;
        return settings.noInterruption ? Window::Show : Window::Keep;
    }
    return (warning && !settings.noInterruption) ? Window::Show : Window::Keep;
}
} // namespace MessageWindowRules
