#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>

class QLocalSocket;

// A command channel on a local socket that only this user may open: a client sends commands, one per line,
// and each is answered with a line "OK" (carried out) or "ERROR" (refused). The handler decides; it must not
// throw.
class LocalCommandServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<bool(const QString& command)>;

    explicit LocalCommandServer(Handler handler, QObject* parent = nullptr);

    // Listens on name, replacing a socket file left behind by an ended process: call it only while holding
    // the lock that makes this process the channel's owner. False when it cannot listen.
    bool listen(const QString& name);

private:
    void acceptConnections();
    void readCommands(QLocalSocket* socket);

    Handler m_handler;
    QLocalServer m_server;
};
