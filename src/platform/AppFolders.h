#pragma once

#include <QString>

// Where the program's files live on Linux. Every folder ends with "/". Each honours the XDG variables;
// QV_SYSTEM_STATE_DIR replaces /var/lib (machine-wide data) so that tests never touch the machine.
namespace AppFolders {
// share/qvsafe/ beside the executable's bin/ folder (lang/, help/), in the build tree as after install.
QString programFolder();
// libexec/qvsafe/ beside bin/: the helper tools.
QString toolsFolder();
// $XDG_DATA_HOME, else ~/.local/share/; empty when neither HOME nor XDG_DATA_HOME is set.
QString userDataFolder();
// /var/lib/ (machine-wide data, service mode).
QString commonDataFolder();
// $XDG_CONFIG_HOME/quarvel-backup/ (per-user settings hives).
QString configFolder();
// $XDG_CONFIG_HOME/ itself (autostart, systemd user units).
QString xdgConfigHome();
// /var/lib/quarvel-backup/ (machine-wide settings hive).
QString machineStateFolder();
} // namespace AppFolders
