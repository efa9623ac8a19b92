#pragma once

#include <QString>

// "qvsafe --demo [FOLDER]": makes a small source tree and a job over it in FOLDER (default: a folder
// "qvsafe-demo" in the temporary folder), backs it up, changes a few files, backs it up again, and prints the
// job, the destination tree with its historized copies, and the log. The demo keeps its own settings in
// FOLDER/settings, so it touches nothing of the user's. Returns the exit code of the second run.
int runDemo(const QString& folder, const QString& programFolder);
