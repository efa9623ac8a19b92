#include "cleanup/CleanupPlace.h"

#include "engine/AppContext.h"
#include "engine/RemoteBackupPath.h"
#include "platform/PathContainment.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// The folder and each folder above it, the file-system root left out (no backup run writes there).
QStringList folderAndParents(const QString& resolved)
{
    QStringList folders;
    QString folder = resolved;
    while (folder.size() > 1) {
        folders << folder;
        folder = QFileInfo(folder).path();
    }
    return folders;
}
} // namespace

CleanupPlace CleanupPlace::open(AppContext& ctx, const QString& path)
{
    const QString trimmed = path.trimmed();
    if (isRemoteBackupPath(trimmed))
        throw QvError(QvErr::FailedStep,
                      ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s));
    const QFileInfo info(trimmed);
    if (trimmed.isEmpty() || !info.isAbsolute() || !info.isDir())
        throw QvError(QvErr::NotFound,
                      ctx.tr(u"Der Pfad %1 existiert nicht oder kann nicht zugegriffen werden!"_s, {trimmed}));
    const QString resolved = PathContainment::resolved(trimmed);
    if (resolved == u"/"_s || resolved == PathContainment::resolved(QDir::homePath()))
        throw QvError(
            QvErr::FailedStep,
            ctx.tr(
                u"Der Ordner %1 ist kein Sicherungsordner. Wählen Sie den Ordner der Sicherung aus, nicht das ganze System oder Ihren persönlichen Ordner."_s,
                {trimmed}));
    std::vector<ExclusiveFileLock> locks;
    for (const QString& folder : folderAndParents(resolved)) {
        std::optional<ExclusiveFileLock> lock =
            ExclusiveFileLock::tryAcquire(ExclusiveFileLock::placeKey(u"destination"_s, folder));
        if (!lock)
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"In das Ziel %1 schreibt gerade eine andere Sicherung."_s, {folder}));
        locks.push_back(std::move(*lock));
    }
    return CleanupPlace(ConfinedFolder::open(trimmed, false), std::move(locks));
}
