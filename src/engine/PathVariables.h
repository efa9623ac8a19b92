#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class AppContext;

// The file in a counter folder that keeps the counters of its numbered generations.
inline const QByteArray CounterFileName = "variables.backupinfo";

// Bracketed variables in the source and destination paths of a job item, expanded before the item runs.

// Expands "[input NAME]" brackets: the process environment variable NAME, else the value the user types into
// an input box, which is then stored in the environment so that the process does not ask again. Other
// brackets stay. Cancelling the input box requests the run's cancel.
QString expandSourceVariables(AppContext& ctx, const QString& source);

// Expands every bracket after the first separator of a destination: "freeup", numbered generations
// ("[1-5]", "[1-x;2/m]") counted in the folder's "variables.backupinfo", "[generationalbackup]",
// "[input NAME]" and date formats ("[dd]", "[mmmm-1]"); "[remote backup]" stays. Sets the run's freeUpSpace
// and generationalItem. Each counter folder advances once per backup run (RunMode 0), however many items
// write below it; incrementVariableCounter marks a new run and is cleared by its first counter.
QString expandDestinationVariables(AppContext& ctx, const QString& destination);

// The destination with only its date formats expanded for now; every other bracket stays as it is. Counts,
// asks and writes nothing: for checking a destination where it is entered.
QString expandDestinationDates(AppContext& ctx, const QString& destination);

// Whether one folder of a destination, as entered ("Backup-[dddd freeup]", "[1-3]", "[w] - [dddd]"), can be
// named exactly name by expanding its variables on some day or run: the locale's week-day names for [dddd],
// dates that exist for [yyyy-mm-dd], numbers within the range for [1-3], the current value of an input
// variable. Text outside the brackets must match as it is.
bool folderNameCanBeProduced(AppContext& ctx, const QString& folderPattern, const QString& name);

// The folder of a path that holds its first variable, as entered, and the path above it.
struct VariableFolder {
    QString parent;  // up to and including the separator before the folder: "/b/"
    QString pattern; // the folder: "Nr. [1-5/m]" (a bracket may hold "/")
};
// "/b/Nr. [1-5/m]/x" -> {"/b/", "Nr. [1-5/m]"}; nothing when the path has no bracket with its "]".
std::optional<VariableFolder> firstVariableFolder(const QString& path);
