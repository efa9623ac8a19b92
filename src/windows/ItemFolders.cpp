/*
 * Works out the folders that an item's source and backup open in, from the item's trimmed paths.
 * Both fall back to parentFolder when the computed path is not an existing folder.
 */
#include "windows/ItemFolders.h"

#include "engine/DrivePath.h"
#include "engine/GenerationFreeUp.h"
#include "store/JobItems.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// The folder above path ("/a/b/" and "/a/b" give "/a").
QString parentFolder(QString path)
{
    // Trailing slashes go first, but a lone "/" is kept; a path without any slash comes back
    // unchanged.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return path;
    return slash == 0 ? u"/"_s : path.left(slash);
}
} // namespace

QString sourceFolderOf(const JobItem& item)
{
    const QString source = item.backupFrom.trimmed();
    return QFileInfo(source).isDir() ? source : parentFolder(source);
}

QString backupFolderOf(const JobItem& item)
{
    bool cut = false;
    // cut reports a variable folder; the destination is then used only up to it and nothing is
    // appended.
    QString folder = pathBeforeVariableFolder(item.backupTo.trimmed(), cut);
    if (!cut) {
        if (!folder.endsWith(u'/'))
            folder += u'/';
        if (item.preservePath && !item.isSpecialSource())
            folder += DrivePath::mirroredFolder(item.backupFrom.trimmed());
    }
    // Example: destination "/mnt/b" with preservePath gives "/mnt/b/" plus the mirrored source;
    // while that folder does not exist yet, the path one level up is returned.
    return QFileInfo(folder).isDir() ? folder : parentFolder(folder);
}
