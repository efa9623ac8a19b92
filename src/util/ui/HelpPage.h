#pragma once

#include <QString>

// Opens a page of the help folder of the program folder ("index.html", "qshelp_easymode.htm") in the
// desktop's browser as a file:// address.
void openHelpPage(const QString& programFolder, const QString& pageFile);
