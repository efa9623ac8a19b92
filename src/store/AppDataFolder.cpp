#include "store/AppDataFolder.h"

#include "platform/AppFolders.h"
#include "store/StoreContext.h"

namespace {
const QString shellFoldersKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
}

QString AppDataFolder(StoreContext& ctx)
{
    return AppDataFolderFor(ctx, ctx.ServiceMode);
}

QString AppDataFolderFor(StoreContext& ctx, bool serviceMode)
{
    QString folder = serviceMode ? AppFolders::commonDataFolder() : AppFolders::userDataFolder();
    if (folder.isEmpty()) {
        folder = serviceMode
                     ? ctx.registry.RegGetText(RegRoot::LocalMachine, shellFoldersKey, QStringLiteral("Common AppData"))
                     : ctx.registry.RegGetText(RegRoot::CurrentUser, shellFoldersKey, QStringLiteral("AppData"));
    }
    if (folder.isEmpty())
        return QStringLiteral("/");
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
