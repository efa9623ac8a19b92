#pragma once

#include <QDateTime>

class AppContext;

// The change stamp "autobackupdt": when the definitions file was last changed, kept machine-wide so that a
// running background instance notices changes made by other instances. Stored as the UTF-8 bytes of the
// general date text.

// Writes the stamp with the current date and time; failures are ignored.
void stampAutoBackupChange(AppContext& ctx);
// The stamp as a date and time; invalid when there is none or it cannot be read.
QDateTime autoBackupChangeDate(AppContext& ctx);
