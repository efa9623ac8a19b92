/*
 * Shows an information message that the function is not available yet; its text keeps the
 * %Productname% placeholder.
 */
#include "windows/NotYetAvailable.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

void showNotYetAvailable(AppContext& ctx)
{
    showMessage(ctx, {.text = ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s),
                      .buttons = vb::Information});
}
