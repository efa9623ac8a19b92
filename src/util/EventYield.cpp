#include "util/EventYield.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
// The time of the last yield, shared by every loop of the program.
QElapsedTimer& lastYield()
{
    static QElapsedTimer timer;
    return timer;
}
} // namespace

void EventYield::yieldIfDue()
{
    QElapsedTimer& timer = lastYield();
    if (timer.isValid() && timer.elapsed() < IntervalMs)
        return;
    timer.start();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void EventYield::waitWhile(const std::function<bool()>& condition)
{
    while (condition()) {
        QThread::msleep(IntervalMs);
        yieldIfDue();
    }
}
