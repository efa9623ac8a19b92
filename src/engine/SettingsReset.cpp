/*
 * Asks for confirmation, then deletes the current user's remembered keys and every SettingTable
 * value marked SettingReset::Clear. During a run, showMessage answers Cancel without waiting, so
 * nothing is reset.
 */
#include "engine/SettingsReset.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"
#include "store/Setting.h"

using namespace Qt::StringLiterals;

bool resetSettings(AppContext& ctx)
{
    MessageRequest question;
    question.text = ctx.tr(u"Diese Funktion setzt alle Einstellungen von %Productname% zurück!"_s);
    question.buttons = vb::OKCancel | vb::Exclamation;
    question.title = ctx.tr(u"Warnung!"_s);
    question.silentAnswer = vb::Cancel;
    if (showMessage(ctx, question) != vb::OK)
        return false;

    // Always the current user's values, also in service mode.
    Registry& registry = ctx.registry;
    for (const QString& key : {RegKeys::HidingMessages, RegKeys::Forms, RegKeys::RecentFiles, RegKeys::FileCounter})
        registry.deleteKeyPath(RegRoot::CurrentUser, key);
    // Entries with any other reset kind keep their values.
    for (const SettingEntry& entry : SettingTable) {
        if (entry.reset == SettingReset::Clear)
            registry.deleteValue(RegRoot::CurrentUser, *entry.key, entry.name.toString());
    }
    return true;
}
