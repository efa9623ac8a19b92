/*
 * Asks the desktop to open a URL; if that fails, shows a warning naming the place, as a plain path
 * for local files.
 */
#include "store/ui/OpenLocation.h"

#include "store/StoreContext.h"
#include "util/UiPort.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

void openLocation(StoreContext& ctx, const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return;
    const QString place = url.isLocalFile() ? url.toLocalFile() : url.toString();
    ctx.ui.messageBox(
        ctx.tr(u"Für %1 ist kein Programm zum Anzeigen eingerichtet. Sie können es selbst öffnen."_s, {place}),
        vb::Exclamation, ctx.programTitle);
}
