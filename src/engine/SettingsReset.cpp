#include "engine/SettingsReset.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

bool resetSettings(AppContext& ctx)
{
    MessageRequest question;
    question.text = ctx.tr(u"Diese Funktion setzt alle Einstellungen von %Productname% zurück!"_s);
    question.buttons = vb::OKCancel | vb::Exclamation;
    question.title = ctx.tr(u"Warnung!"_s);
    question.silentAnswer = vb::Cancel;
    if (ShowMessage(ctx, question) != vb::OK)
        return false;

    // Always the current user's values, also in service mode.
    Registry& registry = ctx.registry;
    for (const QString& key : {RegKeys::HidingMessages, RegKeys::Forms, RegKeys::RecentFiles, RegKeys::FileCounter})
        registry.RegDeleteKeyPath(RegRoot::CurrentUser, key);
    for (const QString& name :
         {u"ShowMsgWindowOnlyAtWorseMessages"_s, u"Ohne Unterbruch"_s, u"QuickMode"_s, u"Width"_s, u"WindowState"_s,
          u"Height"_s, u"EjectDriveTape"_s, u"EjectDriveCD"_s, u"TapeHWCompression"_s})
        registry.RegDeleteValueName(RegRoot::CurrentUser, RegKeys::Settings, name);
    return true;
}
