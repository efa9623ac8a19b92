#include "store/ui/LogPrinterChoice.h"

#include "store/StoreContext.h"

#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

bool chooseLogPrinter(StoreContext& ctx, QWidget* owner)
{
    Registry& registry = ctx.registry;
    QPrinter printer;
    const QString current = registry.RegGetText(registry.settingsRoot(), RegKeys::Settings, u"LogPrinter"_s);
    if (!current.isEmpty())
        printer.setPrinterName(current);
    QPrintDialog dialog(&printer, owner);
    dialog.setObjectName(u"dlgLogPrinter"_s);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    registry.RegSetText(registry.settingsRoot(), RegKeys::Settings, u"LogPrinter"_s, printer.printerName());
    return true;
}
