/*
 * Derives the program's folders from the executable's location and from environment variables.
 * Each answer ends in a slash unless it is empty.
 */
#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString withSlash(QString path)
{
    // An empty path stays empty rather than becoming "/".
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString envPath(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString(); // XDG: relative values are ignored
}

QString home()
{
    return qEnvironmentVariable("HOME");
}

QString exeRelative(const QString& relative)
{
    // cleanPath resolves the "..": an executable in /usr/bin with "../share/qvsafe" gives
    // /usr/share/qvsafe/.
    return withSlash(QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + relative));
}
} // namespace

namespace AppFolders {

QString programFolder()
{
    return exeRelative(QStringLiteral("../share/qvsafe"));
}
QString toolsFolder()
{
    return exeRelative(QStringLiteral("../libexec/qvsafe"));
}

QString userDataFolder()
{
    QString path = envPath("XDG_DATA_HOME");
    if (path.isEmpty() && !home().isEmpty())
        path = home() + QStringLiteral("/.local/share");
    return withSlash(path);
}

QString commonDataFolder()
{
    // QV_SYSTEM_STATE_DIR counts only when absolute; otherwise the answer is /var/lib/.
    const QString path = envPath("QV_SYSTEM_STATE_DIR");
    return withSlash(path.isEmpty() ? QStringLiteral("/var/lib") : path);
}

QString xdgConfigHome()
{
    QString path = envPath("XDG_CONFIG_HOME");
    if (path.isEmpty())
        path = home() + QStringLiteral("/.config");
    return withSlash(path);
}

QString configFolder()
{
    // xdgConfigHome never returns an empty string, so the joined path always has its separator.
    return xdgConfigHome() + QStringLiteral("quarvel-backup/");
}
QString machineStateFolder()
{
    return commonDataFolder() + QStringLiteral("quarvel-backup/");
}

} // namespace AppFolders
