#pragma once

#include <QString>

class MountTable;
class Recordset;

// The destination pointed at the medium mounted at mountPoint, keeping the path below its old medium. The old
// medium is the label of "[LABEL]/path" (the remote backup area's "[Remote Backup]/path" too, and the whole
// text when the "]" is missing), else where removable media are mounted (/media/USER/NAME, /run/media/USER/NAME,
// /mnt/NAME), else the root: "[BACKUP]/Daten" and "/media/u/OLD/Daten" become mountPoint + "/Daten",
// "/home/u/Daten" becomes mountPoint + "/home/u/Daten".
QString destinationPointedAt(const QString& destination, const QString& mountPoint);

// Points the destination of every item of the job table at the medium mounted at mountPoint. Only the table in
// memory changes. Throws QvError 8074 ("Not a valid drive: " + mountPoint) when no file system is mounted
// exactly there; the table then stays as it was.
void pointDestinationsToDrive(Recordset& jobTable, const QString& mountPoint, const MountTable& mounts);
