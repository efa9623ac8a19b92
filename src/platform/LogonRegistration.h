#pragma once

#include <QString>

// How the background instance is started at log-on: a systemd user unit, or an XDG autostart entry where
// the user manager is not available.
namespace LogonRegistration {
// $XDG_CONFIG_HOME/autostart/<title>.desktop
QString autostartEntryPath(const QString& title);
// $XDG_CONFIG_HOME/systemd/user/quarvel-backup.service and its link in graphical-session.target.wants.
QString userUnitPath();
QString userUnitLinkPath();
// Deletes the autostart entry and the user unit with its link; missing files are fine.
void removeAll(const QString& title);
} // namespace LogonRegistration
