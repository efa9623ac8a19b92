#include "store/ui/HelpPage.h"

#include "store/StoreContext.h"
#include "store/ui/OpenLocation.h"

#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

void openHelpPage(StoreContext& ctx, const QString& pageFile)
{
    openLocation(ctx, QUrl::fromLocalFile(QDir(ctx.programFolder).filePath(u"help/"_s + pageFile)));
}
