#pragma once

#include <QString>
#include <QStringList>

class AppContext;

// Where createShortcut puts a launcher.
enum class ShortcutLocation {
    Folder,   // the folder given by the caller
    Startup,  // started at log-on: the XDG autostart folder
    Desktop,  // the desktop folder
    Programs, // the applications menu: $XDG_DATA_HOME/applications
};

// Creates (or replaces) a launcher named title that starts target with arguments, with the program's icon.
// A failure is shown with the error icon; answers whether the launcher was written.
bool createShortcut(AppContext& ctx, const QString& folder, const QString& target, const QString& title,
                    const QStringList& arguments, ShortcutLocation location);

// The folder of a location (Folder gives folder), without a trailing "/".
QString shortcutFolder(ShortcutLocation location, const QString& folder);
