#include "engine/DrivePath.h"

namespace DrivePath {

QString mirroredFolder(const QString& sourceFolder)
{
    QString folder = sourceFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    return RootFolder + folder;
}

} // namespace DrivePath
