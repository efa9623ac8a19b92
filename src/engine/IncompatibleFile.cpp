/*
 * Reports a file as incompatible through the message call and, on request, renames it aside.
 */
#include "engine/IncompatibleFile.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"

#include <QFile>

using namespace Qt::StringLiterals;

void rejectIncompatibleFile(AppContext& ctx, const QString& path, bool setAside)
{
    MessageRequest request;
    request.text = path + u": "_s + ctx.tr(u"Datei nicht kompatibel"_s);
    request.buttons = vb::Critical;
    showMessage(ctx, request);
    if (setAside) {
        const QString asidePath = path + u".###"_s;
        // The older aside file is removed first so that the rename can take its name.
        QFile::remove(asidePath);
        QFile::rename(path, asidePath);
    }
}
