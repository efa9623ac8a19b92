#pragma once

#include <QString>

class AppContext;
class Recordset;

// Where the backup wizard sends every item of its job (the options of its destination page, by their numbers).
enum class WizardDestination { Local = 1, Network = 2, Ftp = 3, Disc = 4, UsbStick = 5, Tape = 6 };

// The rules of the backup wizard that need no window: the destination it preselects, the generation variable,
// the job's file name and the checks before the job is written.
namespace BackupWizardRules {
// The option preselected for a destination: the remote backup area, a tape, a disc writer, else a local folder
// (network shares are mounted folders).
WizardDestination destinationKind(const QString& destination);

// The destination box with "[generationalbackup]" appended (after a "/" unless the box holds a variable already);
// unchanged when it holds the variable.
QString withGenerationBackup(const QString& destination);
// The destination box without any "[generationalbackup]".
QString withoutGenerationBackup(const QString& destination);

// The job file of a name in the job folder: the name with the characters no file name can hold replaced by
// their fullwidth forms, and ".qvb".
QString jobFilePath(const QString& jobFolder, const QString& name);
// Empty when the name can be a job file's name; else the translated reason (empty, too long for a file name).
QString jobNameProblem(AppContext& ctx, const QString& name);

// Empty when every item of the job may write to destination; else the translated reason for the first that
// may not (a relative destination, a source inside the destination or the destination inside a source).
QString destinationProblem(AppContext& ctx, Recordset& table, const QString& destination);

// Adds a path as a new active item that keeps its whole path, writing to destination; its number.
qint32 addSourceItem(Recordset& table, const QString& path, const QString& destination);
// Gives every item the destination, switches it on and sets its encryption and zipping.
void applyToItems(Recordset& table, const QString& destination, bool encrypt, bool zip);
// Whether any item of the job is encrypted / zipped.
bool anyItemEncrypted(const Recordset& table);
bool anyItemZipped(const Recordset& table);
} // namespace BackupWizardRules
