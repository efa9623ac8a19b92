#pragma once

#include <QString>
#include <QStringList>

// A launcher on the desktop: a desktop entry file (.desktop, freedesktop.org Desktop Entry format) that
// starts a program with arguments. The Linux form of a shortcut.
class DesktopLauncher {
public:
    QString fileName; // full path of the .desktop file
    QString path;     // the program to start
    QStringList arguments;
    QString name;        // shown under the icon
    QString description; // tool tip
    QString iconName;    // an icon of the icon theme, or an icon file

    // The desktop folder (XDG_DESKTOP_DIR of the user's folders, else ~/Desktop), without a trailing "/".
    static QString desktopFolder();

    // The Exec line: the program and each argument quoted where the format asks for it.
    QString execLine() const;

    // Writes the file (replacing it whole) and makes it executable, as desktops require of trusted
    // launchers. Throws QvError: 52 when fileName is empty, 58 when the file exists and overwrite is false,
    // system errors (errno mapped) when it cannot be written.
    void saveLink(bool overwrite) const;
};
