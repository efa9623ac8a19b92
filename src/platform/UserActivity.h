#pragma once

// Whether the person at the machine is working right now (input seen within the last 10 seconds). The
// streamed copy shrinks its chunks and pauses while they do. There is no input source here yet, so the
// default answers "idle"; tests and a later desktop implementation provide their own.
class UserActivity {
public:
    virtual ~UserActivity() = default;
    virtual bool userActive() = 0;

    // The shared default that always answers "idle".
    static UserActivity& alwaysIdle();
};
