/*
 * Creates destination folders level by level and deletes folder trees. isValidPath repeats
 * createLevels, which walks the path from its root and creates each missing level, using the
 * matching source level as its model and retrying after freeUp while the disk is full. An error
 * that remains leads to the drive-full question or an Abort/Retry/Ignore message; Retry walks the
 * whole path again. removeDirectoryTree refuses a folder that touches a job source, and otherwise
 * removes it while yielding to events.
 */
#include "engine/DestinationFolders.h"
#include "engine/JobSourceGuard.h"

#include "engine/DriveFull.h"
#include "engine/ShowMessage.h"
#include "engine/TapePath.h"
#include "platform/DestinationLevel.h"
#include "platform/FolderTree.h"
#include "platform/MountTable.h"
#include "engine/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
using DestinationLevel::Level;

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// The source level k levels above folder ("/" when the source has fewer levels).
QString sourceLevel(const QString& folder, int k)
{
    // Drops the last k parts: "/home/a/b" with k 1 keeps [home, a] and gives "/home/a"; with k 5
    // nothing is left, which gives "/".
    QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    parts.resize(std::max<qsizetype>(parts.size() - k, 0));
    return u"/"_s + parts.join(u'/');
}

// Creates the missing levels of path (ending in "/"): 0 when it is a folder now, else the errno of the level that
// could not be created (ENOTDIR for one that is no folder).
int createLevels(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp, const FolderSource& source)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current = path.startsWith(u'/') ? u"/"_s : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        current += parts[i];
        Level level = DestinationLevel::levelOf(current);
        if (level == Level::Missing) {
            // The number of levels below this one: for "/x/y/z/" it is 2 at "/x" and 0 at
            // "/x/y/z". With source.levels 2 and source folder "/home/a/b", z takes "/home/a/b" as
            // its model, y takes "/home/a", and x gets none.
            const int above = int(parts.size() - 1 - i);
            const QString like = above < source.levels ? sourceLevel(source.folder, above) : QString();
            int error = DestinationLevel::makeFolder(current, like);
            // The loop ends when freeUp made no room, when the item does not allow freeing space,
            // or when no freeUp was given.
            while (isDiskFull(error) && ctx.run.freeUpSpace && freeUp && freeUp())
                error = DestinationLevel::makeFolder(current, like);
            if (error != 0)
                return error;
            // The level is read again: a name that is still not a folder after it was created ends
            // the walk with ENOTDIR.
            level = DestinationLevel::levelOf(current);
        }
        if (level != Level::Folder)
            return ENOTDIR;
        current += u'/';
    }
    return 0;
}
} // namespace

void isValidPath(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp, const FolderSource& source)
{
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (isTapeDestination(folder))
        return;
    for (;;) {
        const int error = createLevels(ctx, folder, freeUp, source);
        if (error == 0)
            break;
        const QString cannotCreate = ctx.tr(u"Verzeichnis konnte nicht erstellt werden:"_s);
        // Any other answer to the drive-full question falls through to the general message below.
        if (isDiskFull(error)) {
            const DriveFullAnswer answer = askDriveFull(ctx, folder, folder);
            if (answer == DriveFullAnswer::Retry)
                continue;
            if (answer == DriveFullAnswer::Stop) {
                ctx.run.cancelRequested = true;
                throw QvError(QvErr::NotCompatible, cannotCreate + u"\r\n\r\n"_s + folder);
            }
        }
        const QString root = MountTable::mediaRoot(folder);
        // When the medium's root is gone, the message names the medium as unavailable instead of
        // the folder.
        const QString text =
            QFileInfo::exists(root) ? cannotCreate : ctx.tr(u"Datenträger %1 ist nicht verfügbar."_s, {root});
        MessageRequest request;
        request.text = text + u"\r\n\r\n"_s + folder;
        request.windowText = text + u"\r\n"_s + folder + u"\r\n"_s;
        request.buttons = vb::SystemModal | vb::Critical | vb::AbortRetryIgnore;
        request.silentAnswer = vb::Ignore;
        const int answer = showMessage(ctx, request);
        if (answer == vb::Retry)
            continue;
        if (answer == vb::Abort)
            ctx.run.cancelRequested = true;
        // Both Abort and Ignore throw; only Abort also cancels the run.
        throw QvError(QvErr::NotCompatible, text + u"\r\n\r\n"_s + folder);
    }
}

bool removeDirectoryTree(AppContext& ctx, const QString& folder, bool allowCancel)
{
    if (touchesJobSource(ctx.run, folder)) {
        MessageRequest request;
        request.text =
            ctx.tr(u"Der Ordner %1 gehört zu einer Quelle dieses Auftrags und wird nicht gelöscht."_s, {folder});
        request.buttons = vb::Critical;
        showMessage(ctx, request);
        return false;
    }
    // The callback answers false to stop the removal, but only when a cancel is allowed and has
    // been requested.
    return FolderTree::remove(folder, [&] {
        EventYield::yieldIfDue();
        return !(allowCancel && ctx.run.cancelRequested);
    });
}
