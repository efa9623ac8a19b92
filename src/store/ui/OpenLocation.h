#pragma once

#include <QString>

class QUrl;
class StoreContext;

// Opens a local file or folder, or an address, with the desktop's program for it. Where the desktop has none
// (no file manager or browser set up, no session), the user is told the place, so that it can be opened by hand.
void openLocation(StoreContext& ctx, const QUrl& url);
