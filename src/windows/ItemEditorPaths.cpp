/*
 * Holds the item editor's tests on source and destination strings: pattern detection, the folder
 * part of a source, existence checks on the local file system, and which destinations allow
 * versions or an existence check. Disc destinations are told by their "/dev/" prefix; the remote,
 * tape and variable tests come from the engine's helpers.
 */
#include "windows/ItemEditorPaths.h"

#include "engine/GenerationFreeUp.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "engine/AppContext.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ItemEditorPaths {

bool isPattern(const QString& path)
{
    return path.contains(u'*') || path.contains(u'?');
}

QString sourceFolder(const QString& source)
{
    const qsizetype slash = source.lastIndexOf(u'/');
    if (!isPattern(source.mid(slash + 1)))
        return source;
    return slash == 0 ? u"/"_s : source.left(slash);
}

bool folderExists(const QString& path)
{
    // A remote path is answered false before QFileInfo is asked, so no local lookup is made for
    // it.
    return !path.isEmpty() && !isRemoteBackupPath(path) && QFileInfo(path).isDir();
}

bool fileExists(const QString& path)
{
    return !path.isEmpty() && !isRemoteBackupPath(path) && QFileInfo(path).isFile();
}

bool isDiscDestination(const QString& destination)
{
    return destination.startsWith(u"/dev/"_s);
}

bool canKeepVersions(const QString& destination, SpecialSource specialSource)
{
    return !isDiscDestination(destination) && !isRemoteBackupPath(destination) && !isTapeDestination(destination) &&
           specialSource == SpecialSource::None;
}

bool destinationIsChecked(const QString& destination)
{
    bool hasVariable = false;
    // Only the hasVariable flag is used; the shortened path that the call returns is dropped.
    pathBeforeVariableFolder(destination, hasVariable);
    return !hasVariable && !isDiscDestination(destination) && !isTapeDestination(destination) &&
           !isRemoteBackupPath(destination);
}

std::optional<QString> specialSourceText(AppContext& ctx, SpecialSource kind, const QString& additional)
{
    switch (kind) {
    case SpecialSource::OutlookExpress:
        return u"Outlook Express - "_s + additional;
    case SpecialSource::Outlook:
        return u"Outlook  - "_s + additional;
    case SpecialSource::InternetExplorerFavourites:
        return ctx.tr(u"Internet Explorer Favoriten"_s);
    case SpecialSource::Thunderbird:
        return u"Mozilla Thunderbird"_s;
    case SpecialSource::VistaMail:
        return u"Windows Vista Mail"_s;
    default:
        return std::nullopt;
    }
}

} // namespace ItemEditorPaths
