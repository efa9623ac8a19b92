/*
 * Builds the page path in the help folder and hands it to the desktop as a local file URL; the
 * result of openUrl is ignored.
 */
#include "util/ui/HelpPage.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

void openHelpPage(const QString& programFolder, const QString& pageFile)
{
    const QString path = QDir(programFolder).filePath(u"help/"_s + pageFile);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
