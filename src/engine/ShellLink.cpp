/*
 * Writes desktop-entry launchers. shortcutFolder maps a location to a folder, and createShortcut
 * creates that folder, fills a DesktopLauncher and saves it as title.desktop. A QvError thrown on
 * the way ends in a critical message and a false result.
 */
#include "engine/ShellLink.h"

#include "engine/ShowMessage.h"
#include "platform/AppFolders.h"
#include "platform/DesktopLauncher.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
const QString programIconName = u"io.github.quarvel.qvsafe"_s;

QString withoutTrailingSlash(QString folder)
{
    // A lone "/" is kept so that the root stays a path: "/a//" gives "/a", while "/" stays "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}
} // namespace

QString shortcutFolder(ShortcutLocation location, const QString& folder)
{
    switch (location) {
    case ShortcutLocation::Startup:
        return AppFolders::xdgConfigHome() + u"autostart"_s;
    case ShortcutLocation::Desktop:
        return DesktopLauncher::desktopFolder();
    case ShortcutLocation::Programs:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case ShortcutLocation::Folder:
        break;
    }
    return withoutTrailingSlash(folder);
}

bool createShortcut(AppContext& ctx, const QString& folder, const QString& target, const QString& title,
                    const QStringList& arguments, ShortcutLocation location)
{
    try {
        const QString place = shortcutFolder(location, folder);
        // An empty folder, such as an unknown applications location or an empty folder for Folder,
        // is reported as a folder that cannot be created.
        if (place.isEmpty() || !QDir().mkpath(place))
            throw QvError(QvErr::NotFound, ctx.tr(u"Der Ordner %1 kann nicht angelegt werden."_s, {place}));
        DesktopLauncher launcher;
        // The title is used as the file name as it stands, so the same title in the same folder
        // names the same launcher file.
        launcher.fileName = place + u'/' + title + u".desktop"_s;
        launcher.path = target;
        launcher.arguments = arguments;
        launcher.name = title;
        launcher.description = title;
        launcher.iconName = programIconName;
        launcher.saveLink(true);
        return true;
    } catch (const QvError& error) {
        // Only QvError is caught here, and any other exception passes to the caller; the message
        // ends with the error's own description in brackets.
        MessageRequest request;
        request.text =
            ctx.tr(u"Fehler beim Erstellen der Verknüpfung:"_s) + u' ' + title + u' ' +
            ctx.tr(u"Der Vorgang kann nicht gespeichert werden."_s) + u' ' +
            ctx.tr(
                u"Möglicherweise müssen Sie Administrator-Rechte haben, um geplante Sicherungen speichern zu können!"_s) +
            u" ("_s + error.description() + u')';
        request.buttons = vb::Critical;
        showMessage(ctx, request);
        return false;
    }
}
