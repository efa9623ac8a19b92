#pragma once

#include <QStringList>
#include <cstdio>

class AppContext;

// "qvsafe --prune LOCATION --keep-last N | --older-than DAYS [--dry-run]": removes historized copies from the
// backup folder LOCATION and its sub-folders without a window, for servers and scripts. --keep-last N keeps the
// N newest historized copies of each file (by the copy's modification time); --older-than DAYS removes the
// copies with more than DAYS day boundaries since they were changed (the old-versions wizard's day rule). The
// current copy of a file always stays. --dry-run removes nothing and lists what would go.
// Prints one line per copy removed (or to be removed) to out, failures to err, then a summary to out.
// Answers the exit code: 0 everything chosen was removed, 1 some copy or folder could not be handled (the rest
// was done) or the run was stopped, 2 wrong arguments or a refused location (nothing removed).
int runPruneCommand(AppContext& ctx, const QStringList& arguments, std::FILE* out = stdout, std::FILE* err = stderr);
