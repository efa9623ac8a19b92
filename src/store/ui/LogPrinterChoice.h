#pragma once

class StoreContext;
class QWidget;

// Lets the user choose the printer of the log (the system's print dialog). A confirmed choice is stored as
// the setting "LogPrinter" under "\Einstellungen", which the log print uses from then on. Returns whether the
// user confirmed.
bool chooseLogPrinter(StoreContext& ctx, QWidget* owner);
