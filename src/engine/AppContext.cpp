/*
 * Builds the context on StoreContext, passing itself as the last argument, and forwards each
 * message request to the free showMessage function.
 */
#include "engine/AppContext.h"

#include "engine/ShowMessage.h"

AppContext::AppContext(UiPort& uiPort, const Clock& appClock, RegistryFiles registryFiles, QString programDir)
    : StoreContext(uiPort, appClock, std::move(registryFiles), std::move(programDir), *this)
{
}

int AppContext::showMessage(const MessageRequest& request)
{
    return ::showMessage(*this, request);
}
