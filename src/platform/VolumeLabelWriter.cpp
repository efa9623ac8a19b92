#include "platform/VolumeLabelWriter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"org.freedesktop.UDisks2"_s;
// Labelling may wait for the user to agree in the authorisation dialog, but not for ever.
constexpr int callTimeoutMs = 120 * 1000;

// Running, or started by the bus on the first call.
bool serviceReachable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(service).value() ||
           bus.interface()->activatableServiceNames().value().contains(service);
}

// The object name UDisks2 gives a block device: its kernel name with every byte outside [A-Za-z0-9] written
// as "_" and two hex digits (dm-0 -> dm_2d0).
QString escapedObjectName(const QString& kernelName)
{
    QString escaped;
    for (const char byte : kernelName.toUtf8()) {
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
            escaped += QLatin1Char(byte);
        else
            escaped += u"_%1"_s.arg(uchar(byte), 2, 16, QChar(u'0'));
    }
    return escaped;
}

// The UDisks2 object of the block device: asked from the manager, else made from the kernel's name.
QString blockObjectOf(const QDBusConnection& bus, const QString& device)
{
    QDBusMessage resolve = QDBusMessage::createMethodCall(service, u"/org/freedesktop/UDisks2/Manager"_s,
                                                          u"org.freedesktop.UDisks2.Manager"_s, u"ResolveDevice"_s);
    resolve << QVariantMap{{u"path"_s, device}} << QVariantMap();
    const QDBusMessage reply = bus.call(resolve);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const auto objects = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
        if (!objects.isEmpty())
            return objects.first().path();
    }
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
    return u"/org/freedesktop/UDisks2/block_devices/"_s + escapedObjectName(name);
}
} // namespace

LabelChange UDisks2LabelWriter::setLabel(const QString& device, const QString& label)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!serviceReachable(bus))
        return {LabelRefusal::ServiceMissing, {}};
    QDBusMessage call = QDBusMessage::createMethodCall(service, blockObjectOf(bus, device),
                                                       u"org.freedesktop.UDisks2.Filesystem"_s, u"SetLabel"_s);
    call << label << QVariantMap();
    call.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    return {LabelRefusal::Refused, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
}

std::optional<QString> UDisks2LabelWriter::labelOf(const QString& device)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!serviceReachable(bus))
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(service, blockObjectOf(bus, device),
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.freedesktop.UDisks2.Block"_s << u"IdLabel"_s;
    const QDBusMessage reply = bus.call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}
