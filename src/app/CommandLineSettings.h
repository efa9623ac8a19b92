#pragma once

#include <QStringList>
#include <cstdio>

class AppContext;

// "qvsafe --settings list | set NAME VALUE | password encryption|ftp|smtp": the settings of the option dialogs,
// the FTP account and the mail options without a window, by their stored names. "list" prints NAME=VALUE lines
// (passwords only whether they are set); "set" checks the value as the dialogs would; "password" reads the
// password from the terminal without echo, or the first line of standard input when that is no terminal, and
// stores it in the stored password form. Answers 0 on success and 2 on wrong arguments, an unknown name or a
// bad value (with the settable names on standard error); a store that cannot be written throws QvError.
int runSettingsCommand(AppContext& ctx, const QStringList& arguments, std::FILE* out = stdout);
