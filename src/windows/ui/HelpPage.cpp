/*
 * Opens a help page by building its path under the program folder's "help" folder and handing it
 * to the desktop as a local file address.
 */
#include "windows/ui/HelpPage.h"

#include "util/AppContext.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

void openHelpPage(const AppContext& ctx, const QString& pageFile)
{
    const QString path = QDir(ctx.programFolder).filePath(u"help/"_s + pageFile);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
