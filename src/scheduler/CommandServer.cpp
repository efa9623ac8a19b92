#include "scheduler/CommandServer.h"

#include "engine/ShowMessage.h"
#include "scheduler/AutoBackupReload.h"
#include "util/QvError.h"

#include <QLocalSocket>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// Commands are short words: a client's line never needs more, and the buffer stays small.
constexpr qint64 MaxLineLength = 4096;
} // namespace

CommandServer::CommandServer(AppContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CommandServer::acceptConnections);
}

bool CommandServer::listen(const QString& name)
{
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

bool CommandServer::execute(const QString& command)
{
    if (command.trimmed().compare(u"reload"_s, Qt::CaseInsensitive) == 0)
        return subReloadAutoBackups(m_ctx);
    return true;
}

void CommandServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setReadBufferSize(MaxLineLength);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
    }
}

void CommandServer::readCommands(QLocalSocket* socket)
{
    // A reload may show a box; the client may go away meanwhile.
    const QPointer<QLocalSocket> client(socket);
    while (client && client->canReadLine()) {
        const QString command = QString::fromUtf8(client->readLine()).trimmed();
        bool accepted = false;
        try {
            accepted = execute(command);
        } catch (const QvError& error) {
            ShowProcedureError(m_ctx, u"CommandServer::execute"_s, error.number(), error.description());
        }
        if (client)
            client->write(accepted ? "OK\n" : "ERROR\n");
    }
    if (client && client->bytesAvailable() >= MaxLineLength) {
        socket->write("ERROR\n");
        socket->disconnectFromServer();
    }
}
