/*
 * Opens the folder a clean-up deletes in by passing a fixed series of refusals: remote, missing or
 * relative, root or home, a system file system, then a destination a run holds. Each refusal
 * throws QvError with a message for the user. Only after the lock is taken is the folder opened as
 * a ConfinedFolder, and both are moved into the object, so the lock lasts as long as the place.
 * openBackup calls open first and then adds the trace test.
 */
#include "cleanup/CleanupPlace.h"

#include "cleanup/BackupTraces.h"
#include "engine/AppContext.h"
#include "engine/RemoteBackupPath.h"
#include "platform/MountTable.h"
#include "platform/PathContainment.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

CleanupPlace CleanupPlace::open(AppContext& ctx, const QString& path)
{
    // Surrounding whitespace is ignored. A path that is empty after trimming fails with NotFound,
    // like a relative path or one that is not a folder.
    const QString trimmed = path.trimmed();
    if (isRemoteBackupPath(trimmed))
        throw QvError(QvErr::FailedStep,
                      ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s));
    const QFileInfo info(trimmed);
    if (trimmed.isEmpty() || !info.isAbsolute() || !info.isDir())
        throw QvError(QvErr::NotFound,
                      ctx.tr(u"Der Pfad %1 existiert nicht oder kann nicht zugegriffen werden!"_s, {trimmed}));
    const QString resolved = PathContainment::resolved(trimmed);
    // The comparison uses resolved forms, so another spelling of the root or of the home folder,
    // such as one through "..", is refused too.
    if (resolved == u"/"_s || resolved == PathContainment::resolved(QDir::homePath()))
        throw QvError(
            QvErr::FailedStep,
            ctx.tr(
                u"Der Ordner %1 ist kein Sicherungsordner. Wählen Sie den Ordner der Sicherung aus, nicht das ganze System oder Ihren persönlichen Ordner."_s,
                {trimmed}));
    if (const QString systemType = ctx.mounts().systemFileSystemOf(resolved); !systemType.isEmpty())
        throw QvError(QvErr::FailedStep,
                      ctx.tr(u"Der Ordner %1 liegt auf dem Systemdateisystem %2 und ist kein Sicherungsordner."_s,
                             {trimmed, systemType}));
    BackupPlaceLocks locks;
    // lockFolder answers the destination that is already held, or an empty string once the lock is
    // taken. A non-empty answer means a run is writing there, and the clean-up does not start.
    if (const QString held = locks.lockFolder(resolved); !held.isEmpty())
        throw QvError(QvErr::FailedStep, ctx.tr(u"In das Ziel %1 schreibt gerade eine andere Sicherung."_s, {held}));
    // The user's spelling, not the resolved one, is opened, so path() shows the folder as it was
    // given.
    return CleanupPlace(ConfinedFolder::open(trimmed, false), std::move(locks));
}

CleanupPlace CleanupPlace::openBackup(AppContext& ctx, const QString& path)
{
    // The trace search runs after open, so it happens inside the confined folder and while the
    // lock is already held.
    CleanupPlace place = open(ctx, path);
    if (!holdsBackupTraces(place.folder()))
        throw QvError(
            QvErr::FailedStep,
            ctx.tr(u"Der Ordner %1 enthält keine Spur einer Sicherung und wird nicht bereinigt. Als Spur gilt ein Ordner "
                   u"ROOT$, eine Datei variables.backupinfo, eine Teildatei .qvb-*.part oder eine historisierte Kopie, "
                   u"deren Zeitstempel im Namen ihre Änderungszeit ist."_s,
                   {place.path()}));
    return place;
}
