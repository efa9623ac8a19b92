#pragma once

#include <QString>

class StoreContext;

// Opens a page of the help folder of the program folder ("index.html", "qshelp_easymode.htm") in the
// desktop's browser as a file:// address (or tells where it is when no browser is set up).
void openHelpPage(StoreContext& ctx, const QString& pageFile);
