#pragma once

#include <QString>
#include <QStringList>

class AppContext;

// The jobs the job chooser lists: the files of the default job folder by name.
namespace JobFolderEntries {
// The files of folder, sorted by name: job files without ".qvb" (any case), other files with their extension.
QStringList list(const QString& folder);
// The job file an entry names: folder + entry + ".qvb".
QString jobPath(const QString& folder, const QString& entry);
// Deletes the job file and the automatic backups of exactly that path. Throws QvError when the file stays.
void deleteJob(AppContext& ctx, const QString& jobPath);
} // namespace JobFolderEntries
