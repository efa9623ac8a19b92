/*
 * Fills the context; the translator reads programDir before it is moved into programFolder, which
 * is declared later.
 */
#include "util/AppContext.h"

AppContext::AppContext(UiPort& uiPort, const Clock& appClock, RegistryFiles registryFiles, QString programDir)
    : ui(uiPort), clock(appClock), registry(std::move(registryFiles)), translator(programDir + QStringLiteral("lang/")),
      programFolder(std::move(programDir))
{
}
