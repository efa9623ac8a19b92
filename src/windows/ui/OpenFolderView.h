#pragma once

#include <QString>

class AppContext;

// Shows a folder in the desktop's file manager, or opens an address ("file://...", "https://...") in the
// desktop's browser. A place in the remote backup area needs the FTP account, which this version does not
// have: that is said instead.
void openFolderView(AppContext& ctx, const QString& path);
