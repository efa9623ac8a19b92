/*
 * Turns SIGINT and SIGTERM into a callback on the event loop through a pipe. The handler only
 * counts the signal and writes its number into the pipe, and the socket notifier then wakes
 * readSignal on the loop, which hands each number to the callback. The pipe ends, the count and
 * the saved earlier actions are file-wide, so only one object may hold them at a time.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};
std::atomic<int> signalsSeen{0};
struct sigaction previousInt {};
struct sigaction previousTerm {};

void onTerminationSignal(int signal)
{
    // Every signal since construction is counted, and any second one ends the process with the
    // shell's code, as in 128 + 15 = 143 for SIGTERM.
    if (signalsSeen.fetch_add(1) > 0)
        ::_exit(128 + signal);
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
}
} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the system's default handling stays
    signalsSeen = 0;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readSignal()
{
    char number = 0;
    // The read end is non-blocking, so the loop stops at EAGAIN once every queued number has been
    // handed on.
    while (::read(pipeEnds[0], &number, 1) == 1)
        m_onSignal(int(number));
}
