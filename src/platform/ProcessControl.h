#pragma once

#include <QString>

// The processes the program may end by name (its own instances when it is uninstalled). Tests put their own,
// so that no test ends real processes.
class ProcessList {
public:
    virtual ~ProcessList() = default;
    // Ends every other process of this user (any process for root) whose executable is named exeName; how many.
    virtual int terminateNamed(const QString& exeName) = 0;
    // The processes of the system.
    static ProcessList& system();
};

namespace ProcessControl {
// Sends SIGTERM to every other process of this user (any process for root) whose executable file name
// equals exeName, compared without regard to case. Returns how many were signalled.
int terminateProcessesNamed(const QString& exeName);
// Starts a program detached with its arguments; false when it cannot be started.
bool startDetached(const QString& program, const QStringList& arguments);
// Gives the calling process the lowest priority (nice 19); for a tool's child process before it runs the tool.
void lowerToIdlePriority();
} // namespace ProcessControl
