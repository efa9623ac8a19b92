#pragma once

#include <QString>
#include <functional>

class AppContext;

// What the start of the background instance found in the definitions.
struct StartUpPassResult {
    bool stayResident = false; // a definition waits for its trigger, or the program runs in service mode
    bool armLogOff = false;    // an active before-log-off definition exists
    bool watchMedia = false;   // an active medium-inserted definition exists
};

// The pass over the definitions when the background instance starts, by the start-up rule of each row: an
// active after-log-on definition runs its job through runJob now, an interval definition counts from this
// start, a running mark left by an ended instance is cleared; every definition of another kind, active or not,
// asks the instance to stay. Yields to the event loop after each definition and stops early when stop() says
// so (the user quit the instance meanwhile).
StartUpPassResult runStartUpPass(AppContext& ctx, const std::function<void(const QString& jobFile)>& runJob,
                                 const std::function<bool()>& stop);

// What the definitions in memory ask of the instance by the same rule, without running or changing anything:
// the outside events to watch after a reload.
StartUpPassResult triggersWanted(AppContext& ctx);
