#include "platform/RuntimeFiles.h"

#include <QDir>

#include <unistd.h>

using namespace Qt::StringLiterals;

QString RuntimeFiles::userFile(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + u"/qvsafe-"_s + QString::number(::getuid()) + u'-' + name;
}
