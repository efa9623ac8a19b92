#pragma once

#include <QString>
#include <QStringList>

class Recordset;
class Registry;

// Rules of the job settings that may follow a program-wide option. A job property "0" or "1" is the job's own
// choice; "2" means the job follows the program-wide setting.
namespace OptionRules {
inline constexpr int FollowProgram = 2;

// The job properties of the job settings dialog's check boxes, in the order its "OK" writes them.
inline const QStringList JobOptionProperties = {
    QStringLiteral("NAP"),       QStringLiteral("ANZ"),     QStringLiteral("LOGMAIL"), QStringLiteral("LOGPRINT"),
    QStringLiteral("LOGDELETE"), QStringLiteral("DELDEST"), QStringLiteral("SYNC"),    QStringLiteral("CHK")};

// The value a job shows for a property it does not hold: the program-wide setting for NAP ("QuickMode"),
// LOGMAIL ("LogFileEmail") and LOGPRINT ("LogFilePrint"), "0" for the others.
QString taskPropertyDefault(Registry& registry, const QString& name);
// The check box state of a property value: 0, 1 or 2; any other text counts as 0.
int taskPropertyState(const QString& value);

// After the program-wide option behind property was changed to newState: a job that holds its own, other
// value follows the program-wide setting from now on (the property becomes "2"). Returns whether the job was
// changed.
bool followProgramSetting(Recordset& table, const QString& property, int newState);
} // namespace OptionRules
