#include "scheduler/AutoStartRegistration.h"

#include "engine/AppContext.h"
#include "engine/ShellLink.h"
#include "platform/LogonRegistration.h"
#include "platform/UserServiceManager.h"
#include "util/QvError.h"

#include <QFile>

using namespace Qt::StringLiterals;

void registerAutoStart(AppContext& ctx, const QString& program)
{
    if (ctx.serviceMode || ctx.autoBackups->recordCount() == 0)
        return;
    const QStringList arguments{u"/silent"_s};
    if (UserServiceManager::available()) {
        try {
            // The service manager reads a new or changed unit only after a reload; nothing changed, nothing to do.
            if (LogonRegistration::installUserUnit(
                    program, arguments,
                    ctx.tr(u"Startet %Productname%, um automatische Datensicherungen durchzuführen."_s)))
                UserServiceManager::reload();
            QFile::remove(LogonRegistration::autostartEntryPath(ctx.programTitle));
            return;
        } catch (const QvError&) {
            // The unit could not be written: the autostart entry starts the instance instead.
        }
    }
    createShortcut(ctx, {}, program, ctx.programTitle, arguments, ShortcutLocation::Startup);
}
