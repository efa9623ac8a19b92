#include "engine/FileReason.h"

#include "engine/AppContext.h"
#include "engine/DestinationCopy.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "platform/AccessCheck.h"
#include "platform/ErrnoMap.h"
#include "platform/FileLocks.h"

#include <QFileInfo>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
// The reason for an error number of the table; empty for any other number.
QString reasonOf(AppContext& ctx, int number)
{
    switch (number) {
    case QvErr::AccessDenied:
    case QvErr::FileAlreadyOpen:
    case QvErr::PermissionDenied:
        return ctx.tr(
            u"Auf die Datei kann nicht zugegriffen werden. Bitte schliessen Sie offene Dokumente, die Sie sichern möchten."_s);
    case QvErr::SharingViolation:
        return ctx.tr(u"Die Datei wird bereits von einem anderen Prozess verwendet."_s);
    case QvErr::LockViolation:
        return ctx.tr(u"Die Datei ist durch ein anderer Benutzer oder eine andere Anwendung gesperrt."_s);
    case QvErr::FileInUse:
        return ctx.tr(
            u"Die Datei ist bereits offen. Bitte schliessen Sie offene Dokumente, die Sie sichern möchten."_s);
    case SourceChangedWhileCopied:
        return ctx.tr(u"Die Datei wurde während des Kopierens verändert."_s);
    default:
        return {};
    }
}

// Destinations written by other layers (tape and disc devices, the remote area) are not probed.
bool isProbedDestination(const QString& dest)
{
    return !isRemoteBackupPath(dest) && !isTapeDestination(dest) && !dest.startsWith(u"/dev/"_s);
}
} // namespace

QString failureReason(AppContext& ctx, const QString& fileFrom, const QString& fileTo, QString errorText,
                      int errorNumber)
{
    errorText.remove(u'\r').remove(u'\n');
    const int openError = AccessCheck::openError(fileFrom);
    QString reason;
    if (openError == EACCES || openError == EPERM) {
        // The rights of the file keep this user out: no other program is to blame.
        reason = ctx.tr(
            u"Keine Berechtigung zum Lesen der Datei (%1). Sichern Sie sie als ein Benutzer, der sie lesen darf, oder ändern Sie ihre Rechte."_s,
            {AccessCheck::ownerAndMode(fileFrom)});
    } else {
        reason = reasonOf(ctx, errorNumber);
        if (reason.isEmpty())
            reason = reasonOf(ctx, openError                ? ErrnoMap::toErrorNumber(openError)
                                   : isFileLocked(fileFrom) ? QvErr::FileInUse
                                                            : 0);
    }
    if (reason.isEmpty()) {
        reason = ctx.tr(u"Unbekannter Grund."_s) + u" ("_s + errorText + u')';
    } else if (errorNumber != SourceChangedWhileCopied && openError != EACCES && openError != EPERM) {
        // The hint is about a file another program holds open. (Running as another user does not help against
        // a lock here: it binds every user alike.)
        const QString name = QFileInfo(fileFrom).fileName();
        if (name == u"outlook.pst"_s || name == u"archive.pst"_s)
            reason = ctx.tr(u"Bitte schliessen Sie Outlook, damit das Backup-Programm Outlook-Daten sichern kann!"_s);
    }
    if (isProbedDestination(fileTo)) {
        if (const int writeError = AccessCheck::fileWriteError(fileTo))
            reason =
                ctx.tr(
                    u"Auf die Zieldatei (%1) kann nicht zugegriffen werden! Überprüfen Sie die Zugriffs-Berechtigungen oder die Hardware!"_s,
                    {fileTo}) +
                u" ("_s + ErrnoMap::systemError(writeError).description() + u')';
    }
    return reason;
}
