/*
 * Rewrites backup destinations to point at another mounted medium. pathBelowMedium strips the old
 * medium, and destinationPointedAt joins what remains to the cleaned mount point.
 * pointDestinationsToDrive checks the mount point, then applies this to each job row with a
 * positive IdBackup.
 */
#include "engine/PointDestinations.h"

#include "platform/MountTable.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
// The part of the destination below its old medium, without a leading "/".
QString pathBelowMedium(const QString& destination)
{
    QString rest;
    if (destination.startsWith(u'[')) {
        const qsizetype close = destination.indexOf(u']');
        // Example: in "[BACKUP]/Daten" the "]" is at 7, so rest is "/Daten". With no "]", rest is
        // empty.
        rest = close < 0 ? QString() : destination.mid(close + 1);
    } else if (destination.startsWith(u'/')) {
        rest = destination.mid(MountTable::mediaRoot(destination).size());
    } else {
        rest = destination;
    }
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}
} // namespace

QString destinationPointedAt(const QString& destination, const QString& mountPoint)
{
    // cleanPath drops a trailing "/", so "/mnt/usb/" and "/mnt/usb" give the same result.
    const QString base = QDir::cleanPath(mountPoint);
    const QString rest = pathBelowMedium(destination);
    if (rest.isEmpty())
        return base;
    // A root mount point takes the rest directly, giving "/Daten" rather than "//Daten".
    return base == u"/"_s ? QString(base + rest) : QString(base + u'/' + rest);
}

void pointDestinationsToDrive(Recordset& jobTable, const QString& mountPoint, const MountTable& mounts)
{
    // This check comes before any row is touched, so the throw leaves the table unchanged.
    if (!mountPoint.startsWith(u'/') || !mounts.isMountPoint(mountPoint))
        throw QvError(QvErr::NotAValidDrive, u"Not a valid drive: "_s + mountPoint);
    const std::unique_ptr<Recordset> row = jobTable.clone();
    for (row->moveFirst(); !row->eof(); row->moveNext()) {
        // Rows whose IdBackup is 0 or less keep their destination.
        if (row->field(JobColumn::IdBackup).toInt() > 0)
            row->setField(JobColumn::BackupTo,
                          destinationPointedAt(row->field(JobColumn::BackupTo).toString(), mountPoint));
    }
}
