/*
 * Maps source folders to their mirror below "ROOT$". It also reads a copy's path back to the
 * folder it came from, either this system's root or a Windows drive folder such as "C$".
 */
#include "engine/DrivePath.h"

#include "engine/RemoteBackupPath.h"

#include <QStringList>

namespace DrivePath {

QString mirroredFolder(const QString& sourceFolder)
{
    QString folder = sourceFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    // Example: "home/a" becomes "/home/a/" and then "ROOT$/home/a/".
    return RootFolder + folder;
}

OriginalFolder originalFolder(const QString& copyPath)
{
    QString path = copyPath;
    if (isRemoteBackupPath(path))
        path.replace(u'\\', u'/');
    // Only the folder part is split, so the file name itself is never taken for a drive folder;
    // the first matching component wins.
    const QStringList parts = path.left(path.lastIndexOf(u'/') + 1).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QStringList rest = parts.mid(i + 1);
        if (part == RootFolder)
            return {u'/' + (rest.isEmpty() ? QString() : rest.join(u'/') + u'/'), false};
        if (part.size() == 2 && part[1] == u'$' && part[0].isLetter() && part[0].unicode() < 128) {
            QString windows = part[0].toUpper() + QStringLiteral(":\\");
            for (const QString& segment : rest)
                windows += segment + u'\\';
            return {windows, true};
        }
    }
    return {};
}

} // namespace DrivePath
