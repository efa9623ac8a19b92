/*
 * Wraps a LocalCommandServer whose handler runs each command through execute; a QvError thrown
 * there is shown as a failed background command and answered as a refusal.
 */
#include "scheduler/CommandServer.h"

#include "engine/ShowMessage.h"
#include "scheduler/AutoBackupReload.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

CommandServer::CommandServer(AppContext& ctx, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_channel([this](const QString& command) {
          try {
              return execute(command);
          } catch (const QvError& error) {
              showWorkError(m_ctx, FailedWork::BackgroundCommand, error.number(), error.description());
              return false;
          }
      })
{
}

bool CommandServer::listen(const QString& name)
{
    return m_channel.listen(name);
}

bool CommandServer::execute(const QString& command)
{
    // Surrounding blanks are ignored, so " Reload " also reloads; the signal follows only a
    // successful reload.
    if (command.trimmed().compare(u"reload"_s, Qt::CaseInsensitive) == 0) {
        if (!reloadAutoBackups(m_ctx))
            return false;
        emit definitionsReloaded();
    }
    return true;
}
