#include "store/ui/SaveSettings.h"

#include "engine/ShowMessage.h"
#include "util/AppContext.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

bool saveSettings(AppContext& ctx, const std::function<void()>& writes)
{
    try {
        ctx.registry.writeTogether(writes);
        return true;
    } catch (const QvError& error) {
        MessageRequest message;
        message.text =
            ctx.tr(u"Die Einstellungen können nicht gespeichert werden:[newline]%1"_s, {error.description()});
        message.buttons = vb::Critical;
        ShowMessage(ctx, message);
        return false;
    }
}
