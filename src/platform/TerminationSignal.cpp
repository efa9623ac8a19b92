/*
 * Turns SIGTERM and SIGINT into a Qt signal through a self-pipe: the handler writes one byte, a
 * socket notifier on the read end wakes the event loop, and drain empties the pipe and emits
 * received. The destructor restores default handling before it closes the pipe.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int HandledSignals[] = {SIGTERM, SIGINT};

// The write end of the pipe, for the handler: only async-signal-safe calls there.
volatile sig_atomic_t s_writeFd = -1;

void onSignal(int)
{
    // write may change errno while the interrupted code could be reading it, so the handler puts
    // it back.
    const int savedErrno = errno;
    const char byte = 1;
    if (s_writeFd >= 0) {
        const ssize_t written = ::write(s_writeFd, &byte, 1); // a full pipe holds a request already
        (void)written;
    }
    errno = savedErrno;
}

void setAction(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most system calls that these signals interrupt resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : HandledSignals)
        ::sigaction(number, &action, nullptr);
}
} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    int fds[2];
    // Without a pipe no handler is installed and m_readFd stays negative, which the destructor
    // checks.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("qvsafe: SIGTERM cannot be caught; the process ends at once when it gets one");
        return;
    }
    m_readFd = fds[0];
    s_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::drain);
    setAction(onSignal);
}

TerminationSignal::~TerminationSignal()
{
    if (m_readFd < 0)
        return;
    // Default handling comes back before the write end closes, so a late signal never writes to a
    // closed descriptor.
    setAction(SIG_DFL);
    ::close(s_writeFd);
    s_writeFd = -1;
    ::close(m_readFd);
}

void TerminationSignal::drain()
{
    char bytes[16];
    // Several signals may have queued several bytes; the non-blocking read empties them all, so
    // one wake-up emits received once.
    while (::read(m_readFd, bytes, sizeof bytes) > 0) {
    }
    emit received();
}
