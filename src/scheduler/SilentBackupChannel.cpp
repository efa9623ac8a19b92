#include "scheduler/SilentBackupChannel.h"

#include "platform/ProcessControl.h"
#include "platform/RuntimeFiles.h"
#include "util/EventYield.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
constexpr int ConnectTimeoutMs = 2000;
constexpr int StartWaitMs = 1000;
} // namespace

QString SilentBackupChannel::serverName()
{
    return RuntimeFiles::userFile(u"SilentBackup"_s);
}

QString SilentBackupChannel::lockFilePath()
{
    return RuntimeFiles::userFile(u"SilentBackup.lock"_s);
}

bool SilentBackupChannel::backgroundInstanceRuns()
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    const bool connected = socket.waitForConnected(ConnectTimeoutMs);
    socket.abort();
    return connected;
}

bool SilentBackupChannel::ensureBackgroundInstance(const QString& program)
{
    if (backgroundInstanceRuns())
        return true;
    if (!ProcessControl::startDetached(program, {u"/silent"_s}))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < StartWaitMs) {
        QThread::msleep(10);
        EventYield::yieldIfDue();
    }
    return backgroundInstanceRuns();
}
