#include "notify/NotificationList.h"

#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

namespace NotificationList {
bool addFiles(AppContext& ctx, const QStringList& files)
{
    QString value = ctx.settings.text(Setting::DontSayFailuresAbout);
    for (const QString& file : files)
        value += u'|' + file;
    ctx.settings.setText(Setting::DontSayFailuresAbout, value);
    ctx.dontSay.drop();
    // The store does not say whether a write worked; what it reads back does.
    return ctx.settings.text(Setting::DontSayFailuresAbout) == value;
}
} // namespace NotificationList
