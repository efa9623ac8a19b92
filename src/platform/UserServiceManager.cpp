/*
 * Runs systemctl --user with the given arguments and counts only a normal exit with code 0 as
 * success. It waits at most AnswerWithinMs for the start and again for the end.
 */
#include "platform/UserServiceManager.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace {
constexpr int AnswerWithinMs = 5000;

bool systemctl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"systemctl"_s, QStringList{u"--user"_s} + arguments);
    if (!process.waitForStarted(AnswerWithinMs))
        return false;
    // Nothing is sent on standard input, and closing it lets a command that reads it finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(AnswerWithinMs)) {
        // A hanging manager is killed and reaped, and counts as failure.
        process.kill();
        process.waitForFinished(AnswerWithinMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

namespace UserServiceManager {

bool available()
{
    return systemctl({u"show-environment"_s});
}

bool reload()
{
    return systemctl({u"daemon-reload"_s});
}

} // namespace UserServiceManager
