#pragma once

#include <QString>

// "qvsafe --demo [FOLDER]": makes a small source tree and a job over it in FOLDER (default: a folder
// "qvsafe-demo" in the temporary folder), backs it up, changes a few files, backs it up again, and prints the
// job, the destination tree with its historized copies, and the log. The demo keeps its own settings in
// FOLDER/settings, so it touches nothing of the user's. It works only in a folder it made itself (marked by
// the file ".qvsafe-demo"), a new one or an empty one: any other folder is left as it is, with a message on
// standard error and exit code 2. Else returns the exit code of the second run.
int runDemo(const QString& folder, const QString& programFolder);
