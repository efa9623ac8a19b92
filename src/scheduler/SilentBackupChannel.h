#pragma once

#include <QString>

// The channel between the instances of the program and the background instance: a local socket that the
// background instance listens on (see CommandServer) and a lock file that it holds while it lives.
namespace SilentBackupChannel {
QString serverName();
QString lockFilePath();

// True when a background instance answers on the channel.
bool backgroundInstanceRuns();
// True when a background instance answers; otherwise starts program with "/silent" and asks once more
// after one second, keeping the user interface alive meanwhile.
bool ensureBackgroundInstance(const QString& program);
} // namespace SilentBackupChannel
