#include "engine/FileReason.h"

#include "engine/AppContext.h"
#include "engine/DestinationCopy.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "platform/AccessCheck.h"
#include "platform/ErrnoMap.h"
#include "platform/FileLocks.h"

#include <QFileInfo>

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

// What opening the source for reading shows: the error of the open, else 9002 when it is locked, else 0.
int probeSource(const QString& source)
{
    if (const int err = AccessCheck::openError(source))
        return ErrnoMap::toErrorNumber(err);
    return isFileLocked(source) ? QvErr::FileInUse : 0;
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
    QString reason = reasonOf(ctx, errorNumber);
    if (reason.isEmpty())
        reason = reasonOf(ctx, probeSource(fileFrom));
    if (reason.isEmpty()) {
        reason = ctx.tr(u"Unbekannter Grund."_s) + u" ("_s + errorText + u')';
    } else if (errorNumber != SourceChangedWhileCopied) { // the hints are about locked files
        const QString name = QFileInfo(fileFrom).fileName();
        if (name == u"outlook.pst"_s || name == u"archive.pst"_s)
            reason = ctx.tr(u"Bitte schliessen Sie Outlook, damit das Backup-Programm Outlook-Daten sichern kann!"_s);
        if (!AccessCheck::isSuperUser())
            reason +=
                u' ' +
                ctx.tr(
                    u"Um diese gesperrte Datei zu sichern, führen Sie das Backup-Programm als Administrator aus, oder deaktivieren Sie die Benutzerkontensteuerung von Windows Vista."_s);
    }
    if (isProbedDestination(fileTo) && !AccessCheck::fileWritable(fileTo))
        reason = ctx.tr(
            u"Auf die Zieldatei (%1) kann nicht zugegriffen werden! Überprüfen Sie die Zugriffs-Berechtigungen oder die Hardware!"_s,
            {fileTo});
    return reason;
}
