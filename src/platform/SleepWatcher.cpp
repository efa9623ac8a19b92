/*
 * Subscribes to logind's PrepareForSleep signal and turns its false value, sent after waking, into
 * resumed.
 */
#include "platform/SleepWatcher.h"

#include <QDBusConnection>

using namespace Qt::StringLiterals;

LogindSleepWatcher::LogindSleepWatcher(QObject* parent) : SleepWatcher(parent)
{
    QDBusConnection::systemBus().connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                         u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this,
                                         SLOT(prepareForSleep(bool)));
}

void LogindSleepWatcher::prepareForSleep(bool sleeping)
{
    // A true value announces the coming sleep and is ignored.
    if (!sleeping)
        emit resumed();
}
