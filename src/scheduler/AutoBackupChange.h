#pragma once

#include <QString>

class AppContext;

// After this instance changed the definitions file: writes the change stamp and tells the background instance
// to take the change over ("reload" on its command channel). When none answers, starts one with program
// "/silent" (it reads the file as it starts). The background instance itself, and an instance in service mode,
// only write the stamp. A failed start is not reported.
void announceAutoBackupChange(AppContext& ctx, const QString& program);
