/*
 * Runs the server end of the command channel: the constructor limits the socket to this user and
 * wires new connections, and listen binds the name. Each accepted socket feeds readCommands, which
 * hands every complete line to the handler and writes back OK or ERROR. A client whose line
 * outgrows the read buffer is answered ERROR and disconnected.
 */
#include "util/LocalCommandServer.h"

#include <QLocalSocket>
#include <QPointer>

namespace {
// Commands are short words: a client's line never needs more, and the buffer stays small.
constexpr qint64 MaxLineLength = 4096;
} // namespace

LocalCommandServer::LocalCommandServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LocalCommandServer::acceptConnections);
}

bool LocalCommandServer::listen(const QString& name)
{
    // Without this, a socket file left by an ended process would make listen fail on the name.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

void LocalCommandServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setReadBufferSize(MaxLineLength);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
    }
}

void LocalCommandServer::readCommands(QLocalSocket* socket)
{
    // A command may show a box; the client may go away meanwhile.
    const QPointer<QLocalSocket> client(socket);
    while (client && client->canReadLine()) {
        const QString command = QString::fromUtf8(client->readLine()).trimmed();
        const bool accepted = m_handler(command);
        if (client)
            client->write(accepted ? "OK\n" : "ERROR\n");
    }
    // A full buffer with no newline can never become a line, so the connection is ended instead of
    // stalling.
    if (client && client->bytesAvailable() >= MaxLineLength) {
        client->write("ERROR\n");
        client->disconnectFromServer();
    }
}
