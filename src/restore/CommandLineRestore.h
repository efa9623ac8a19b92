#pragma once

#include <QStringList>
#include <cstdio>

class AppContext;

// "qvsafe --restore LOCATION [--date "YYYY-MM-DD HH:MM"] [--to FOLDER] [--overwrite] [PATH...]": the restore
// without a window, as the wizard would run it with those nodes ticked. Each PATH is a file or folder of the
// backup relative to LOCATION (none: everything in LOCATION). Without --to each file goes back to its original
// place; with --to into FOLDER under the node's own name. --date restores the versions current at that moment;
// without --overwrite an existing file is kept and reported. Passwords come from the stored setting or the
// terminal, never from the arguments. Before anything is written every node's place is checked (RestoreRun::
// placeProblem: a target inside what is restored, or the backup inside the target, is refused) and the target is
// opened, its whole path checked (TrustedLinks) before any missing level of it is made. Prints each file restored,
// kept or failed to out and a summary. Answers the exit code: 0 everything wanted was restored, 1 the restore could
// not run (the target cannot be used, or it was cancelled), 2 some files were not restored, or the arguments are
// wrong or ask to restore a backup into itself (with a message on standard error).
int runCommandLineRestore(AppContext& ctx, const QStringList& arguments, std::FILE* out = stdout);
