/*
 * Manages generation folders below the first destination folder that holds variables.
 * mayFreeUpByDeletingFolders picks the oldest deletable generation through matchingSubfolders,
 * whose order rests on the modification times that markDestinationBackedUp sets at the end of each
 * item. pathBeforeVariableFolder cuts a path back to the folder above its first variable.
 */
#include "engine/GenerationFreeUp.h"

#include "engine/PathVariables.h"
#include "engine/RemoteBackupPath.h"
#include "engine/AppContext.h"
#include "engine/VolumeLabel.h"
#include "platform/DestinationLevel.h"
#include "platform/FileMetadata.h"
#include "util/EventYield.h"
#include "util/Like.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
QString withoutTrailingSlash(QString path)
{
    // The size check keeps "/" itself from being chopped to an empty string.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

bool mayFreeUpByDeletingFolders(AppContext& ctx, const QString& enteredDestination, const QString& currentDestination,
                                const std::function<bool(const QString&)>& removeDirectoryTree)
{
    try {
        // Generations below a relative or unresolved place ("[LABEL]") or on the remote backup area are
        // never deleted: there is no folder of this machine to look into.
        const QString entered = withoutTrailingSlash(enteredDestination);
        if (isRemoteBackupPath(entered) || !entered.startsWith(u'/'))
            return false;
        const std::optional<VariableFolder> variableFolder = firstVariableFolder(entered);
        if (!variableFolder || variableFolder->parent == u"/"_s) // none, or directly below "/"
            return false;
        // The parent ends with "/" and the root was ruled out above, so chopping one character
        // gives its path without the slash.
        const QString parent = variableFolder->parent.chopped(1);
        const QString& folderPattern = variableFolder->pattern;

        // Only folders the destination's variables can name are generations; the user's own folders beside
        // them ("Fotos") never are.
        QStringList generations = matchingSubfolders(ctx, parent, u"*"_s);
        generations.removeIf([&](const QString& name) { return !folderNameCanBeProduced(ctx, folderPattern, name); });
        // The folder being written now, and a generation folder above it, stay.
        const QString current = withoutTrailingSlash(currentDestination).toLower() + u'/';
        generations.removeIf(
            [&](const QString& name) { return current.startsWith((parent + u'/' + name + u'/').toLower()); });
        if (generations.isEmpty())
            return false;
        // matchingSubfolders sorts oldest first, so the first remaining name is the oldest
        // generation; each call deletes at most this one.
        const QString victim = generations.at(0);

        ctx.ui.setStatusText(ctx.tr(u"Lösche Verzeichnis auf dem Zieldatenträger: %1"_s, {victim}));
        EventYield::yieldIfDue();
        return removeDirectoryTree(parent + u'/' + victim + u'/');
    } catch (const std::exception&) {
        return false;
    }
}

void markDestinationBackedUp(AppContext& ctx, const QString& enteredDestination, const QString& destination)
{
    if (ctx.run.runMode != RunMode::Backup || ctx.run.itemFilesWalked == 0)
        return;
    QString level = withoutTrailingSlash(destination);
    if (!level.startsWith(u'/'))
        return;
    // The levels below the folder that holds the generations; only the destination itself without a variable.
    const std::optional<VariableFolder> variableFolder =
        firstVariableFolder(resolveVolumeLabel(enteredDestination, ctx.mounts()).destination);
    // When the destination does not lie below the variable folder's parent, the limit is its own
    // length, so only the destination itself is stamped.
    const qsizetype generationsParent =
        variableFolder && level.startsWith(variableFolder->parent) ? variableFolder->parent.size() : level.size();
    const qint64 now = ctx.clock.now().toMSecsSinceEpoch();
    // Milliseconds are split for timespec: 1700000000123 ms gives 1700000000 s and 123000000 ns.
    const timespec backedUp{time_t(now / 1000), long(now % 1000) * 1000000L};
    for (;;) {
        if (DestinationLevel::levelOf(level) == DestinationLevel::Level::Folder)
            FileMetadata::setTimes(level, {backedUp, backedUp});
        const qsizetype slash = level.lastIndexOf(u'/');
        // Example: parent "/m/S/" (size 5) and level "/m/S/Mo/Daten" stamp "/m/S/Mo/Daten" and
        // then "/m/S/Mo"; there the slash at 4 gives 5 <= 5 and the walk stops.
        if (slash + 1 <= generationsParent || slash <= 0)
            return;
        level.truncate(slash);
    }
}

QStringList matchingSubfolders(AppContext& ctx, const QString& folder, const QString& pattern)
{
    struct Generation {
        qint64 modified;
        QString name;
    };
    QList<Generation> found;
    // A pattern that does not compile yields an empty list.
    const std::optional<Like> like = Like::compile(pattern);
    if (!like)
        return {};
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        EventYield::yieldIfDue();
        if (ctx.run.cancelRequested)
            return {};
        // Links are skipped, so they are never offered as generations to delete.
        if (entry.isSymLink() || !like->matches(entry.fileName()))
            continue;
        found.append({entry.lastModified().toSecsSinceEpoch(), entry.fileName()});
    }
    std::sort(found.begin(), found.end(), [](const Generation& a, const Generation& b) {
        // Equal times fall back to name order, so the order is the same on every call.
        return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
    });
    QStringList names;
    names.reserve(found.size());
    for (const Generation& generation : found)
        names.append(generation.name);
    return names;
}

QString pathBeforeVariableFolder(const QString& path, bool& changed)
{
    changed = false;
    const qsizetype open = path.indexOf(u'[');
    // With no "[", a "[" that starts a remote backup path, or no closing "]", the path is returned
    // unchanged.
    if (open < 0 || isRemoteBackupPath(path.mid(open)) || path.indexOf(u']', open + 1) < 0)
        return path;
    changed = true;
    // Example: "/backup/[w] - [dddd]/" has "[" at 8 and its last "/" before that at 7, so
    // "/backup/" is kept.
    return path.left(path.lastIndexOf(u'/', open) + 1);
}
