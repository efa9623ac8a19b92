#pragma once

#include <QString>

class AppContext;

// Opens a page of the program's help folder ("index.html", "qshelp_easymode.htm") in the desktop's
// browser as a file:// address.
void openHelpPage(const AppContext& ctx, const QString& pageFile);
