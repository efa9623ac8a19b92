#pragma once

#include <functional>

// Keeps the user interface alive during long work on the one thread: long loops call yieldIfDue() often, and
// pending events are processed when at least 10 ms have passed since the last yield. One program-wide,
// monotonic time stamp serves every loop.
class EventYield {
public:
    static constexpr int IntervalMs = 10;

    static void yieldIfDue();
    // Sleeps 10 ms and yields, over and over, while condition holds (a window the user has to close).
    static void waitWhile(const std::function<bool()>& condition);
};
