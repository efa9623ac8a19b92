/*
 * Carries out the machine-wide service-mode requests at start. applyRunAsService reads the mode,
 * and for 2 or 3 copies the registry keys and the definitions file between the user and the common
 * data folder. It then writes the answered mode back. The registry's settings root is switched
 * only at the end, so the copies name both roots explicitly.
 */
#include "app/ServiceMode.h"

#include "platform/LogonRegistration.h"
#include "store/AppDataFolder.h"
#include "engine/AppContext.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
const QString dataSubfolder = u"Quarvel Software/"_s;
const QString definitionsFile = u"atb3.dta"_s;

// The settings that move between the user and the machine; window placement and file counts stay.
void copySettings(Registry& registry, RegRoot from, RegRoot to)
{
    for (const QString& key :
         {RegKeys::Product, RegKeys::App, RegKeys::Settings, RegKeys::HidingMessages, RegKeys::RecentFiles})
        registry.copyValues(from, key, to, key);
}

// Copies the definitions file from one data folder to the other, replacing what is there.
void copyDefinitions(const QString& fromFolder, const QString& toFolder)
{
    QDir().mkpath(toFolder + dataSubfolder);
    const QString source = fromFolder + dataSubfolder + definitionsFile;
    const QString target = toFolder + dataSubfolder + definitionsFile;
    // Nothing is copied when there is no source or both paths are the same. Otherwise the target
    // is removed first, because QFile::copy does not overwrite an existing file.
    if (!QFile::exists(source) || source == target)
        return;
    QFile::remove(target);
    QFile::copy(source, target);
}
} // namespace

void applyRunAsService(AppContext& ctx)
{
    Registry& registry = ctx.registry;
    const qint32 mode = ctx.settings.number(Setting::RunAsService);
    const QString userFolder = appDataPathFor(ctx, false);
    const QString commonFolder = appDataPathFor(ctx, true);
    switch (mode) {
    case 1:
        break;
    case 2:
        copySettings(registry, RegRoot::CurrentUser, RegRoot::LocalMachine);
        copyDefinitions(userFolder, commonFolder);
        // Moving the settings to the machine also removes the per-user logon registrations made
        // under the program title.
        LogonRegistration::removeAll(ctx.programTitle);
        ctx.settings.setNumber(Setting::RunAsService, 1);
        break;
    case 3:
        copySettings(registry, RegRoot::LocalMachine, RegRoot::CurrentUser);
        copyDefinitions(commonFolder, userFolder);
        ctx.settings.setNumber(Setting::RunAsService, 0);
        break;
    default:
        break;
    }
    // Request 2 counts as service mode at once, just like 1; mode 3 and any other value select the
    // per-user root.
    ctx.serviceMode = mode == 1 || mode == 2;
    registry.setSettingsRoot(ctx.serviceMode ? RegRoot::LocalMachine : RegRoot::CurrentUser);
}
