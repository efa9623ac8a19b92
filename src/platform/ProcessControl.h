#pragma once

#include <QString>

namespace ProcessControl {
// Sends SIGTERM to every other process of this user (any process for root) whose executable file name
// equals exeName, compared without regard to case. Returns how many were signalled.
int terminateProcessesNamed(const QString& exeName);
// Starts a program detached with its arguments; false when it cannot be started.
bool startDetached(const QString& program, const QStringList& arguments);
} // namespace ProcessControl
