#pragma once

#include <QString>

class AppContext;

// Reads the definitions file before the list or the editor changes it. The background instance (whose catch-up
// window opens the list) takes the file over as after another instance's change, so that the start stamps it
// holds only in memory stay; any other instance loads it. False when the file could not be read (reported).
bool readAutoBackupsForEdit(AppContext& ctx);

// After this instance changed the definitions file: writes the change stamp and tells the background instance
// to take the change over ("reload" on its command channel). When none answers, starts one with program
// "/silent" (it reads the file as it starts). The background instance itself, and an instance in service mode,
// only write the stamp. A failed start is not reported.
void announceAutoBackupChange(AppContext& ctx, const QString& program);
