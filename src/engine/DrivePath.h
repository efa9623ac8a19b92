#pragma once

#include <QString>

// The folder below a backup destination that mirrors a source path when the whole path is kept: the
// file-system root becomes the folder "ROOT$" (/home/a/Daten/ -> ROOT$/home/a/Daten/).
namespace DrivePath {
inline const QString RootFolder = QStringLiteral("ROOT$");
// The mirrored folder for an absolute source folder (ending with "/").
QString mirroredFolder(const QString& sourceFolder);

// Where a copy in a backup came from, read back from the first drive folder in its path: "ROOT$" (this
// system's root) or one letter + "$" (the drive of a backup made on Windows).
struct OriginalFolder {
    QString path; // /home/a/Daten/ or C:\Users\x\ (closing "\" too); empty when the path holds no drive folder
    bool windowsDrive = false; // a Windows drive: no place on this system to put the file back
};
// The original folder of the copy at copyPath: that of its folder, or of the folder itself when copyPath ends
// with "/". Paths on the remote backup area may use "\" as well as "/".
OriginalFolder originalFolder(const QString& copyPath);
} // namespace DrivePath
