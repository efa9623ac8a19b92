#pragma once

#include "util/LocalCommandServer.h"

#include <QObject>

class AppContext;

// The command channel of the background instance: other instances connect to learn that it runs, and a
// client may send commands, one per line, each answered with a line "OK" or "ERROR". "reload" (any case)
// takes over the definitions file; every other command is accepted and does nothing.
class CommandServer : public QObject {
    Q_OBJECT

public:
    explicit CommandServer(AppContext& ctx, QObject* parent = nullptr);

    // Listens on name (a socket only this user may open), replacing a socket file left behind by an ended
    // instance: call it only while holding the background instance's lock. False when it cannot listen.
    bool listen(const QString& name);

    // Carries out one command; false when it is refused (a reload whose file cannot be read).
    bool execute(const QString& command);

signals:
    // "reload" took over the definitions file.
    void definitionsReloaded();

private:
    AppContext& m_ctx;
    LocalCommandServer m_channel;
};
