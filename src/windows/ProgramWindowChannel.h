#pragma once

#include <QString>

// The channel of the interactive program: the first interactive instance of a user and session listens on
// it (see ProgramWindowServer), so that the background instance can bring its window forward instead of
// starting a second program.
namespace ProgramWindowChannel {
QString serverName();
QString lockFilePath();

// Asks the interactive instance to bring its window to the front; true when it did.
bool showProgramWindow();
// Brings the interactive instance's window to the front; when none answers (or it shows no window), starts
// program without arguments.
void openProgramWindow(const QString& program);
} // namespace ProgramWindowChannel
