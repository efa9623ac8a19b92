/*
 * Shows the system print dialog preset to the stored log printer, and on confirmation stores the
 * chosen printer's name back into the settings.
 */
#include "store/ui/LogPrinterChoice.h"

#include "store/StoreContext.h"

#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

bool chooseLogPrinter(StoreContext& ctx, QWidget* owner)
{
    QPrinter printer;
    const QString current = ctx.settings.text(Setting::LogPrinter);
    // An empty setting leaves the dialog at the system's default printer.
    if (!current.isEmpty())
        printer.setPrinterName(current);
    QPrintDialog dialog(&printer, owner);
    dialog.setObjectName(u"dlgLogPrinter"_s);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ctx.settings.setText(Setting::LogPrinter, printer.printerName());
    return true;
}
