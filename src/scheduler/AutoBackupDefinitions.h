#pragma once

#include <QString>

class AppContext;
class Recordset;

// Column names of the automatic-backup definitions table, in the order in which they are appended and stored.
namespace AutoBackupColumn {
inline const QString Id = QStringLiteral("Id");
inline const QString File = QStringLiteral("File");
inline const QString Description = QStringLiteral("Description");
inline const QString Modus = QStringLiteral("Modus");
inline const QString Stunden = QStringLiteral("Stunden");
inline const QString Uhrzeit = QStringLiteral("Uhrzeit");
inline const QString Wochentag = QStringLiteral("Wochentag");
inline const QString bWhileWorking = QStringLiteral("bWhileWorking");
inline const QString Minuten = QStringLiteral("Minuten");
inline const QString LastStartedAt = QStringLiteral("LastStartedAt");
inline const QString iOption1 = QStringLiteral("iOption1");
inline const QString sOption1 = QStringLiteral("sOption1");
inline const QString bOption1 = QStringLiteral("bOption1");
inline const QString bOption2 = QStringLiteral("bOption2");
inline const QString dExecutionDay = QStringLiteral("dExecutionDay");
inline const QString dNachholenDay = QStringLiteral("dNachholenDay");
inline const QString DriveName = QStringLiteral("DriveName");
inline const QString AdjustPath = QStringLiteral("AdjustPath");
inline const QString Nachholen = QStringLiteral("Nachholen");
inline const QString bChanged = QStringLiteral("bChanged");
inline const QString bActive = QStringLiteral("bActive");
} // namespace AutoBackupColumn

// The definitions file "atb3.dta" (a record file "qvb", version 100) and the definitions table
// ctx.autoBackups that every instance holds in memory.
namespace AutoBackupDefinitions {
inline constexpr float FileVersion = 100.0f;
inline constexpr int FileFieldWidth = 512; // bytes of the job path in File
} // namespace AutoBackupDefinitions

// Appends the 21 columns with their types, sizes and defaults: older files gain the missing ones.
void appendAutoBackupColumns(Recordset& table);

// Sets ctx.autoBackupFile to appDataPath + "Quarvel Software/atb3.dta", creating the folder. When that file
// does not exist, "atb.dta" of an older version (program folder first, then the data folder) is copied to it
// and renamed to "atb.dta_old"; failures are ignored.
void locateAutoBackupFile(AppContext& ctx);

// Replaces ctx.autoBackups by the content of ctx.autoBackupFile: an empty table with all columns when the file
// is missing. An unreadable file is reported and the table keeps what could be read; a file of another format is
// also set aside (setDamagedFileAside) and the box says where. Returns false when the file could not be read.
bool loadRecordset(AppContext& ctx);

// Moves the unreadable definitions file to path + ".###" (path + ".2.###" ... when that is taken, so that no
// earlier one is lost) and answers the new path. Throws QvError when it cannot be moved.
QString setDamagedFileAside(AppContext& ctx);

// Who saves: a save the user asked for may set an unreadable definitions file aside and write the definitions
// in its place; the program's own saves (the scheduler's start stamps) never write over such a file.
enum class SaveBy { Program, User };

// Saves ctx.autoBackups and registers the background instance's start at log-on. Under the definitions file's
// lock the file is read again and what this instance changed since it last read or wrote it is merged into it by
// Id (DefinitionMerge), so that a change another instance saved meanwhile is kept; the merged rows are taken
// into ctx.autoBackups. The file is replaced whole, so a failed save keeps it. A failure is reported (the
// administrator-rights box) and returns false. When the file cannot be read now, a save by the program
// reports the load error and writes nothing; a save by the user first sets the file aside. A save by the
// program while the last load failed writes nothing (it would not know what it changed).
bool saveAutoBackups(AppContext& ctx, SaveBy by = SaveBy::Program);

// A job renamed from pathFrom to pathTo: reloads the definitions, points those of the old path
// (compared in lower case) at the new one, saves, and then deletes the old job file. Nothing is saved when
// the file could not be read (it would be overwritten with less), and the old job file stays when the
// definitions were not saved, so that they do not point at a missing job.
void renameJob(AppContext& ctx, const QString& pathFrom, const QString& pathTo);

// A job deleted in the job chooser: removes from ctx.autoBackups every definition whose File equals jobPath
// exactly, and saves when any was removed.
void deleteJobAutoBackups(AppContext& ctx, const QString& jobPath);
