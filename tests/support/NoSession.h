#pragma once

#include "platform/SessionControl.h"

// A login manager that refuses to end the session or power off: windows under test never end either.
class NoSession final : public SessionControl {
public:
    bool powerOff() override { return false; }
    bool logOff() override { return false; }
};
