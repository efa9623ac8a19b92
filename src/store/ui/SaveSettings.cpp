#include "store/ui/SaveSettings.h"

#include "store/StoreContext.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

bool saveSettings(StoreContext& ctx, const std::function<void()>& writes)
{
    try {
        ctx.registry.writeTogether(writes);
        return true;
    } catch (const QvError& error) {
        // The person is at the dialog: a box over it, also while a run is in progress.
        ctx.ui.messageBox(
            ctx.tr(u"Die Einstellungen können nicht gespeichert werden:[newline]%1"_s, {error.description()}),
            vb::Critical, ctx.tr(u"%Productname%"_s));
        return false;
    }
}
