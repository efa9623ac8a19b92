/*
 * Lists the job chooser's entries from a folder's files and maps an entry back to its job file.
 * deleteJob removes that file and then the automatic backups registered for its path.
 */
#include "windows/JobFolderEntries.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace JobFolderEntries {
QStringList list(const QString& folder)
{
    QStringList entries;
    for (QString name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        // Only the four characters of the extension are cut, whatever their case: "Daily.QVB" is
        // listed as "Daily".
        if (name.endsWith(u".qvb"_s, Qt::CaseInsensitive))
            name.chop(4);
        entries << name;
    }
    return entries;
}

QString jobPath(const QString& folder, const QString& entry)
{
    // folder has to end with a separator, since none is put between folder and entry.
    return folder + entry + u".qvb"_s;
}

void deleteJob(AppContext& ctx, const QString& jobPath)
{
    QFile file(jobPath);
    // A file that is already gone is no error and its automatic backups are still deleted; a
    // failed removal throws before they are touched.
    if (file.exists() && !file.remove())
        throw QvError(QvErr::FailedStep, file.errorString());
    deleteJobAutoBackups(ctx, jobPath);
}
} // namespace JobFolderEntries
