#include "notify/NotificationList.h"

#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

namespace NotificationList {
bool addFiles(AppContext& ctx, const QStringList& files)
{
    Registry& registry = ctx.registry;
    const RegRoot root = registry.settingsRoot();
    const QString name = u"DontSayFailuresAbout"_s;
    QString value = registry.RegGetText(root, RegKeys::Settings, name);
    for (const QString& file : files)
        value += u'|' + file;
    registry.RegSetText(root, RegKeys::Settings, name, value);
    ctx.dontSay.drop();
    // The store does not say whether a write worked; what it reads back does.
    return registry.RegGetText(root, RegKeys::Settings, name) == value;
}
} // namespace NotificationList
