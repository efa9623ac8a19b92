#pragma once

#include <QString>
#include <functional>

class AppContext;

// The pass over the definitions when the background instance starts: an active "after log-on" definition
// (Modus 2) runs its job through runJob now; an interval definition (Modus 5) counts from this start; every
// definition of another kind, active or not, asks the instance to stay. Yields to the event loop after each
// definition and stops early when stop() says so (the user quit the instance meanwhile).
// Returns true when the instance stays: a definition asked for it, or the program runs in service mode.
bool runStartUpPass(AppContext& ctx, const std::function<void(const QString& jobFile)>& runJob,
                    const std::function<bool()>& stop);
