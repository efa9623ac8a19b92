#pragma once

#include <QString>

class AppContext;

// "qvsafe --demo [FOLDER]": makes a small source tree and a job over it in FOLDER (default: a folder
// "qvsafe-demo" in the temporary folder), saves the job, opens it again and prints its items. Returns the
// exit code.
int runDemo(AppContext& ctx, const QString& folder);
