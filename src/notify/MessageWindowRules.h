#pragma once

#include <QtGlobal>

class AppContext;

// When the message window shows itself or closes as messages arrive.
namespace MessageWindowRules {
struct Settings {
    bool onlyAtWorseMessages = false; // "ShowMsgWindowOnlyAtWorseMessages" = 1
    bool noInterruption = true;       // "Ohne Unterbruch"
    bool serviceSilent = false;       // service mode started with "/silent": the window never shows
};

// The settings as stored now, and the instance's role.
Settings read(AppContext& ctx);

enum class Window { Keep, Show, Close };

// For a message of a run: warningsCounted is the warning count including this message.
Window decide(const Settings& settings, bool warning, bool endOfRun, qint32 warningsCounted);
} // namespace MessageWindowRules
