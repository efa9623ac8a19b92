#pragma once

#include <QString>

class AppContext;

// The current job (ctx.job) and its job file: a record file "qvb", version 210.
namespace BackupSet {
inline constexpr float FileVersion = 210.0f;
}

// The folder of the job chooser and the file dialogs: appDataPath + "Quarvel Software/Backup/".
QString defaultJobFolder(AppContext& ctx);
// The file name without folder; when its fourth character from the end is ".", the last four are cut.
QString titleOfJob(const QString& path);

// Opens a job (fileName; empty asks through the job chooser when initialFolder lies in the default job
// folder, else through the file dialog) or, with createNew, starts a new empty one. Unsaved changes are
// offered for saving first. Every failure is reported through the message call and leaves a new empty job
// (or, when the user cancels, the job as it was). Returns whether a job was opened.
bool loadBackupSet(AppContext& ctx, const QString& fileName, bool createNew, bool suppressNotFound,
                   const QString& initialFolder);
// Saves the current job under fileName (empty asks through the save dialog). A failure is reported and
// leaves the previous job file untouched, with a copy of it beside it named fileName + ".b~k".
bool saveBackupSet(AppContext& ctx, const QString& fileName);
// When the current job has unsaved changes, asks whether to save them ("Ja" saves). Returns false when the
// user cancelled or the save failed, so that the caller keeps the job; during a run nobody is asked and the
// answer is to keep it.
bool offerToSaveChanges(AppContext& ctx);
