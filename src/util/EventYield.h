#pragma once

// Keeps the user interface alive during long work on the one thread: long loops call yieldIfDue() often, and
// pending events are processed when at least 10 ms have passed since the last yield. One program-wide,
// monotonic time stamp serves every loop.
class EventYield {
public:
    static constexpr int IntervalMs = 10;

    static void yieldIfDue();
};
