#pragma once

#include <QString>

class AppContext;

// Bracketed variables in the source and destination paths of a job item, expanded before the item runs.

// Expands "[input NAME]" brackets: the process environment variable NAME, else the value the user types into
// an input box, which is then stored in the environment so that the process does not ask again. Other
// brackets stay. Cancelling the input box requests the run's cancel.
QString expandSourceVariables(AppContext& ctx, const QString& source);

// Expands every bracket after the first separator of a destination: "freeup", numbered generations
// ("[1-5]", "[1-x;2/m]") counted in the folder's "variables.backupinfo", "[generationalbackup]",
// "[input NAME]" and date formats ("[dd]", "[mmmm-1]"); "[remote backup]" stays. Sets the run's FreeUpSpace
// and GenerationalItem; the first numbered generation of a backup run advances its counter and clears
// gblnIncrementVariableCounter.
QString expandDestinationVariables(AppContext& ctx, const QString& destination);
