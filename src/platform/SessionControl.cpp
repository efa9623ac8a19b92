/*
 * Calls logind's Manager methods over the system bus, blocking until they answer, and counts a
 * call as done only when a normal reply comes back, not an error.
 */
#include "platform/SessionControl.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"org.freedesktop.login1"_s;

bool callManager(const QString& method, const QVariantList& arguments)
{
    QDBusInterface manager(service, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s,
                           QDBusConnection::systemBus());
    if (!manager.isValid())
        return false;
    // Blocks the calling thread until logind answers; an error reply, such as a denial or an
    // unknown session, counts as failure.
    const QDBusMessage reply = manager.callWithArgumentList(QDBus::Block, method, arguments);
    return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

bool LogindSessionControl::powerOff()
{
    return callManager(u"PowerOff"_s, {true}); // interactive: polkit may ask the user
}

bool LogindSessionControl::logOff()
{
    // The session to end is the one the environment names; without that variable nothing is sent.
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (session.isEmpty())
        return false;
    return callManager(u"TerminateSession"_s, {session});
}
