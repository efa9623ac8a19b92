#pragma once

#include <QString>
#include <QStringList>

// How the background instance is started at log-on: a systemd user unit, or an XDG autostart entry where
// the user manager is not available.
namespace LogonRegistration {
// $XDG_CONFIG_HOME/autostart/<title>.desktop
QString autostartEntryPath(const QString& title);
// $XDG_CONFIG_HOME/systemd/user/quarvel-backup.service and its link in graphical-session.target.wants.
QString userUnitPath();
QString userUnitLinkPath();
// Writes the user unit that starts program with arguments in the graphical session and enables it (the link in
// graphical-session.target.wants), unless a unit of that name exists whose program is still there: a unit the
// user may have edited is left as it is, one that points at a program that is gone is written anew. Answers
// whether the unit or its link was written. Throws QvError when it cannot be written.
bool installUserUnit(const QString& program, const QStringList& arguments, const QString& description);
// Deletes the autostart entry and the user unit with its link; missing files are fine.
void removeAll(const QString& title);
} // namespace LogonRegistration
