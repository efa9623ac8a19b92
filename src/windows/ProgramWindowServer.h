#pragma once

#include "util/LocalCommandServer.h"

#include <QLockFile>
#include <functional>

// The interactive instance's end of the ProgramWindowChannel. The command "show" (any case) brings the
// instance's window to the front; it is refused while the instance shows no window, and every other command
// is refused.
class ProgramWindowServer {
public:
    // showWindow brings the visible window to the front; false when there is none.
    explicit ProgramWindowServer(std::function<bool()> showWindow);

    // Takes the channel unless another interactive instance of this user and session holds it. False when
    // this instance does not listen.
    bool listen();

    bool execute(const QString& command);

private:
    std::function<bool()> m_showWindow;
    QLockFile m_lock;
    LocalCommandServer m_channel;
};
