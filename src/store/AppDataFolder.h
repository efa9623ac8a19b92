#pragma once

#include <QString>

class StoreContext;

// The application data folder, ending with "/": the user's data folder, or in service mode the machine-wide
// one. When the platform gives none, the "Shell Folders" values of the settings store are used, then "/".
QString appDataPath(StoreContext& ctx);
// The same for the given mode, whatever ctx.serviceMode says (moving data between the two).
QString appDataPathFor(StoreContext& ctx, bool serviceMode);
