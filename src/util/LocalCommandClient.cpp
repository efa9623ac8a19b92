/*
 * Talks to a local socket server by name: answers only checks whether a connection succeeds within
 * 2 s, while send writes one UTF-8 command line and waits up to 3 s in all for a one-line reply.
 */
#include "util/LocalCommandClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {
constexpr int ConnectTimeoutMs = 2000;
constexpr int AnswerTimeoutMs = 3000;
} // namespace

bool LocalCommandClient::answers(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(ConnectTimeoutMs);
    socket.abort();
    return connected;
}

std::optional<bool> LocalCommandClient::send(const QString& name, const QString& command)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return std::nullopt;
    socket.write(command.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(ConnectTimeoutMs))
        return std::nullopt;
    // The answer wait shares one deadline across partial reads, so slow pieces cannot stretch it.
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    const QByteArray answer = socket.readLine().trimmed();
    socket.abort();
    // Only "OK" and "ERROR" count as replies; a timeout, a dropped connection or any other line
    // gives nothing.
    if (answer == "OK")
        return true;
    if (answer == "ERROR")
        return false;
    return std::nullopt;
}
