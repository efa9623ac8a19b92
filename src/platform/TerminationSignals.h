#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGINT (Ctrl-C) and SIGTERM delivered on the event loop: the handler only writes the signal's number into a
// pipe that the loop watches, and the callback runs there, where the program may act on it (a run yields to
// the loop often). A second signal while the first is still being acted on ends the process at once, with
// the shell's exit code for it (128 + the number). The previous handlers come back when the object ends.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void readSignal();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
