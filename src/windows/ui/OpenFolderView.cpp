#include "windows/ui/OpenFolderView.h"

#include "engine/AppContext.h"
#include "engine/RemoteBackupPath.h"
#include "store/ui/OpenLocation.h"
#include "windows/NotYetAvailable.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

void openFolderView(AppContext& ctx, const QString& path)
{
    if (isRemoteBackupPath(path)) {
        showNotYetAvailable(ctx);
        return;
    }
    // An address names its scheme ("file:", "https:", "mailto:"); anything else is a local path.
    static const QRegularExpression address(u"^[A-Za-z][A-Za-z0-9+.-]+:"_s);
    const QUrl url = address.match(path).hasMatch() ? QUrl(path) : QUrl::fromLocalFile(path);
    openLocation(ctx, url);
}
