/*
 * Names the per-user channel and its lock file through RuntimeFiles and sends the "show" command
 * over LocalCommandClient. openProgramWindow starts a new detached process only when that command
 * gets no true answer.
 */
#include "windows/ProgramWindowChannel.h"

#include "platform/ProcessControl.h"
#include "platform/RuntimeFiles.h"
#include "util/LocalCommandClient.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString ProgramWindowChannel::serverName()
{
    return RuntimeFiles::userFile(u"ProgramWindow"_s);
}

QString ProgramWindowChannel::lockFilePath()
{
    return RuntimeFiles::userFile(u"ProgramWindow.lock"_s);
}

bool ProgramWindowChannel::showProgramWindow()
{
    // No answer at all, an empty optional, counts as false just as a refusal does.
    return LocalCommandClient::send(serverName(), u"show"_s).value_or(false);
}

void ProgramWindowChannel::openProgramWindow(const QString& program)
{
    if (!showProgramWindow())
        ProcessControl::startDetached(program, {});
}
