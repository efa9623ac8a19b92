/*
 * Picks the data folder in this order: the platform's folder for the mode, then the stored
 * setting, then the root.
 */
#include "store/AppDataFolder.h"

#include "platform/AppFolders.h"
#include "store/StoreContext.h"

QString appDataPath(StoreContext& ctx)
{
    return appDataPathFor(ctx, ctx.serviceMode);
}

QString appDataPathFor(StoreContext& ctx, bool serviceMode)
{
    QString folder = serviceMode ? AppFolders::commonDataFolder() : AppFolders::userDataFolder();
    if (folder.isEmpty()) {
        folder =
            serviceMode ? ctx.settings.text(Setting::CommonDataFolder) : ctx.settings.text(Setting::UserDataFolder);
    }
    if (folder.isEmpty())
        return QStringLiteral("/");
    // For example, "/srv/data" becomes "/srv/data/", while a folder already ending in a slash is
    // kept as it is.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
