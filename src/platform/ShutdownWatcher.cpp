/*
 * Watches logind's PrepareForShutdown signal and holds a delay inhibitor lock while the caller
 * wants it. hold records the wish and takes or drops the lock; the lock is a file descriptor, so
 * replacing it with an empty one releases the hold. When a shutdown is called off, the lock is
 * taken again if it is still wanted.
 */
#include "platform/ShutdownWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace {
const QString Service = u"org.freedesktop.login1"_s;
const QString Path = u"/org/freedesktop/login1"_s;
const QString Manager = u"org.freedesktop.login1.Manager"_s;
constexpr int TimeoutMs = 2000;
} // namespace

LogindShutdownWatcher::LogindShutdownWatcher(QString who, QString why, QObject* parent)
    : ShutdownWatcher(parent), m_who(std::move(who)), m_why(std::move(why))
{
    QDBusConnection::systemBus().connect(Service, Path, Manager, u"PrepareForShutdown"_s, this,
                                         SLOT(prepareForShutdown(bool)));
}

void LogindShutdownWatcher::hold(bool on)
{
    // m_wanted is kept apart from the lock so that prepareForShutdown knows whether to take a new
    // lock after a cancelled shutdown.
    m_wanted = on;
    if (on && !m_lock.isValid())
        takeLock();
    else if (!on)
        m_lock = QDBusUnixFileDescriptor();
}

void LogindShutdownWatcher::takeLock()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Manager, u"Inhibit"_s);
    call << u"shutdown"_s << m_who << m_why << u"delay"_s;
    // The blocking call is bounded by TimeoutMs, so a login manager that does not answer stalls
    // the caller for at most two seconds.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, TimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_lock = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    // A failed Inhibit only warns: the watcher still reports shutdowns, it just cannot delay them.
    if (!m_lock.isValid())
        qWarning("qvsafe: the login manager does not hold the shutdown back: %s",
                 qPrintable(reply.errorMessage().isEmpty() ? u"no answer"_s : reply.errorMessage()));
}

void LogindShutdownWatcher::prepareForShutdown(bool starting)
{
    if (starting) {
        emit shuttingDown();
        return;
    }
    // The shutdown was called off: hold the next one back again.
    if (m_wanted && !m_lock.isValid())
        takeLock();
}
