#pragma once

// Ending the user's session or powering the computer off, through the login manager (logind).
class SessionControl {
public:
    virtual ~SessionControl() = default;
    // Asks the login manager to power the computer off; false when it refused or cannot be reached.
    virtual bool powerOff() = 0;
    // Ends the user's graphical session; false when that failed.
    virtual bool logOff() = 0;
};

// org.freedesktop.login1 over the system bus.
class LogindSessionControl final : public SessionControl {
public:
    bool powerOff() override;
    bool logOff() override;
};
