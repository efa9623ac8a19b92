#pragma once

#include <QString>

// The folder below a backup destination that mirrors a source path when the whole path is kept: the
// file-system root becomes the folder "ROOT$" (/home/a/Daten/ -> ROOT$/home/a/Daten/).
namespace DrivePath {
inline const QString RootFolder = QStringLiteral("ROOT$");
// The mirrored folder for an absolute source folder (ending with "/").
QString mirroredFolder(const QString& sourceFolder);
} // namespace DrivePath
