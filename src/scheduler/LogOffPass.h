#pragma once

#include <QString>
#include <functional>

class AppContext;
class SessionControl;

// How the session is to end.
enum class SessionEndKind {
    LogOff,
    PowerOff,
};

// An end of the session that the background instance held back (or only delayed) for its log-off runs.
struct SessionEndRequest {
    SessionEndKind kind = SessionEndKind::LogOff;
    // True when the end was refused and the instance ends the session itself afterwards; false when the system
    // ends it anyway once the instance lets go (a shutdown already under way), so there is nothing to ask.
    bool heldBack = true;
};

// What the pass needs from the instance that owns it.
struct LogOffPassHooks {
    // Starts a job file and returns when it ended.
    std::function<void(const QString& jobFile)> runJob;
    // The message window: whether it is shown, its warning count, and a wait until the user closed it.
    std::function<bool()> messageWindowShown;
    std::function<void()> resetWarnings;
    std::function<int()> warningCount;
    std::function<void()> waitForMessageWindowClosed;
};

enum class LogOffOutcome {
    SessionStays,  // the user wants to stay, or the session could not be ended
    SessionEnding, // the session ends: the instance ends too
};

// Runs every active "before log-off" definition (Modus 6) of ctx.autoBackups in file order. When the runs left
// warnings, waits until the message window is closed and asks whether to end the session (or power off) now;
// "Nein" keeps the session. Then ends the session through control with the request's kind, unless the system
// ends it itself.
LogOffOutcome runLogOffPass(AppContext& ctx, const SessionEndRequest& request, const LogOffPassHooks& hooks,
                            SessionControl& control);
