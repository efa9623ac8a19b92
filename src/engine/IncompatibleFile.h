#pragma once

#include <QString>

class AppContext;

// Files of the older table format (a persisted table of a Windows database component) cannot be read on
// this platform. Reports path + ": " + "Datei nicht kompatibel" through the message call; with setAside the
// file is renamed to path + ".###" (replacing an older such file) so that it is not overwritten later.
void rejectIncompatibleFile(AppContext& ctx, const QString& path, bool setAside);
