#pragma once

#include <memory>
#include <optional>
#include <qglobal.h>

// How long the user has not touched keyboard or mouse buttons. The scheduler asks once a second; nothing here
// polls on its own.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    // Milliseconds since the last input; empty when the desktop does not tell.
    virtual std::optional<qint64> idleMilliseconds() = 0;
};

// The desktop's idle time: the X server's screen saver extension where an X display is the session's own, else
// the session bus (org.freedesktop.ScreenSaver, or GNOME's idle monitor), else the X server of an Xwayland
// session. Where none answers the idle time is not known, which is logged once.
std::unique_ptr<IdleTime> createIdleTime();
