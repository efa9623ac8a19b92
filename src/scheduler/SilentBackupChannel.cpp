/*
 * Names the background instance's socket and lock file among the user's runtime files, checks
 * whether that instance answers, and starts it when it does not.
 */
#include "scheduler/SilentBackupChannel.h"

#include "platform/ProcessControl.h"
#include "platform/RuntimeFiles.h"
#include "util/EventYield.h"
#include "util/LocalCommandClient.h"

#include <QElapsedTimer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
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
    return LocalCommandClient::answers(serverName());
}

bool SilentBackupChannel::ensureBackgroundInstance(const QString& program)
{
    if (backgroundInstanceRuns())
        return true;
    if (!ProcessControl::startDetached(program, {u"/silent"_s}))
        return false;
    QElapsedTimer waited;
    waited.start();
    // The full second is always waited out, with EventYield given a chance every 10 ms; only then
    // is the channel asked again.
    while (waited.elapsed() < StartWaitMs) {
        QThread::msleep(10);
        EventYield::yieldIfDue();
    }
    return backgroundInstanceRuns();
}
