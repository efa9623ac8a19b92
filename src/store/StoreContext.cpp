/*
 * The translator is declared before programFolder, so it reads programDir before the move empties
 * it. programDir must end with "/" for "lang/" to be a subfolder.
 */
#include "store/StoreContext.h"

StoreContext::StoreContext(UiPort& uiPort, const Clock& appClock, RegistryFiles registryFiles, QString programDir,
                           ProgramMessages& programMessages)
    : ui(uiPort), clock(appClock), messages(programMessages), registry(std::move(registryFiles)),
      translator(programDir + QStringLiteral("lang/")), programFolder(std::move(programDir))
{
}
