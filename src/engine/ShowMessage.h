#pragma once

#include "util/ProgramMessages.h"

#include <QString>

class AppContext;

// A box when nobody runs a backup; while a run is in progress a message-window row, answered with the
// request's silentAnswer without waiting.
int showMessage(AppContext& ctx, const MessageRequest& request);

// The general error box of a handler: "Fehler in <procedure>: [<number>] <description>", or without a
// procedure "Der Fehler <number> ist aufgetreten: <description>". Not translated.
void showProcedureError(AppContext& ctx, const QString& procedure, int number, const QString& description);
