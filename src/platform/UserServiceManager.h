#pragma once

#include <QStringList>

// The user's service manager (systemd --user), driven through the systemctl found on PATH. Each call waits at
// most a few seconds: a manager that does not answer counts as not available.
namespace UserServiceManager {
// Whether `systemctl --user` answers for this session.
bool available();
// Reloads the user's unit files (daemon-reload); false when that failed.
bool reload();
} // namespace UserServiceManager
