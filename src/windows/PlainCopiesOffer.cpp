/*
 * Decides whether to offer removing plain copies after an item became encrypted, and asks the
 * user. It returns at once unless the item is encrypted, has an ordinary source and a local
 * destination without "[" parts, and unless its copy folder exists inside its own destination and
 * holds plain copies. A Yes registers the removal with PlainCopyRemoval.
 */
#include "windows/PlainCopiesOffer.h"

#include "engine/AppContext.h"
#include "engine/PlainCopyRemoval.h"
#include "engine/RemoteBackupPath.h"
#include "store/JobItems.h"
#include "windows/ItemFolders.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void offerPlainCopyRemoval(AppContext& ctx, const JobItem& item)
{
    if (!item.encrypted || item.isSpecialSource() || isRemoteBackupPath(item.backupTo) || item.backupTo.contains(u'['))
        return;
    // Only the item's own folder: the folder above it (where the item has not written yet) holds other copies.
    const QString folder = backupFolderOf(item);
    // own is the destination with a trailing slash, so startsWith passes only folders at or below
    // it. Example: destination "/mnt/b" gives own "/mnt/b/"; when backupFolderOf falls back to
    // "/mnt", the test fails and nothing is offered.
    const QString own =
        (item.backupTo.trimmed().endsWith(u'/') ? item.backupTo.trimmed() : item.backupTo.trimmed() + u'/');
    if (!QFileInfo(folder).isDir() || !folder.startsWith(own) ||
        !PlainCopyRemoval::holdsPlainCopies(folder, item.includeSubFolders))
        return;
    const int answer = ctx.ui.messageBox(
        ctx.tr(
            u"Im Ziel liegen noch unverschlüsselte Kopien dieses Elements (%1). Sie bleiben für jeden lesbar, der das Ziel lesen kann, bis sie entfernt werden.[newline][newline]Sollen sie nach der nächsten erfolgreichen Sicherung entfernt werden? Entfernt werden nur Kopien, deren verschlüsselte Fassung dann vorhanden ist."_s,
            {folder}),
        vb::YesNo | vb::Question, ctx.tr(u"%Productname%"_s));
    // Any other answer, No included, leaves the copies where they are.
    if (answer == vb::Yes)
        PlainCopyRemoval::request(ctx, item);
}
