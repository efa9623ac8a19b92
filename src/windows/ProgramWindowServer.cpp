/*
 * Serves the channel for the interactive instance: the lock file decides which instance may
 * listen, and each command that arrives goes to execute, which runs the window callback only for
 * "show".
 */
#include "windows/ProgramWindowServer.h"

#include "windows/ProgramWindowChannel.h"

using namespace Qt::StringLiterals;

ProgramWindowServer::ProgramWindowServer(std::function<bool()> showWindow)
    : m_showWindow(std::move(showWindow)), m_lock(ProgramWindowChannel::lockFilePath()),
      m_channel([this](const QString& command) { return execute(command); })
{
    m_lock.setStaleLockTime(0); // only the holder's end makes it stale
}

bool ProgramWindowServer::listen()
{
    // A lock held from an earlier call is kept, so listen can be called again; tryLock(0) does not
    // wait for another holder.
    if (!m_lock.isLocked() && !m_lock.tryLock(0))
        return false;
    return m_channel.listen(ProgramWindowChannel::serverName());
}

bool ProgramWindowServer::execute(const QString& command)
{
    // Any other command is answered false without calling the callback.
    if (command.compare(u"show"_s, Qt::CaseInsensitive) == 0)
        return m_showWindow();
    return false;
}
