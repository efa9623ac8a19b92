#pragma once

#include <QString>

class AppContext;

// Makes the background instance ("program /silent") start when the user logs on, while automatic backups are
// defined: a systemd user unit in the graphical session where the user's service manager answers, else an
// autostart entry (written anew each time; a failure is shown). Nothing in service mode (the service starts the
// background instance) or without definitions (an existing registration stays). Once the unit is in place an
// autostart entry of an earlier registration is removed, so the instance is not started twice.
void registerAutoStart(AppContext& ctx, const QString& program);
