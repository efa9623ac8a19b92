#include "platform/LogonRegistration.h"

#include "platform/AppFolders.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace LogonRegistration {

QString autostartEntryPath(const QString& title)
{
    return AppFolders::xdgConfigHome() + u"autostart/"_s + title + u".desktop"_s;
}

QString userUnitPath()
{
    return AppFolders::xdgConfigHome() + u"systemd/user/quarvel-backup.service"_s;
}

QString userUnitLinkPath()
{
    return AppFolders::xdgConfigHome() + u"systemd/user/graphical-session.target.wants/quarvel-backup.service"_s;
}

void removeAll(const QString& title)
{
    QFile::remove(autostartEntryPath(title));
    QFile::remove(userUnitLinkPath());
    QFile::remove(userUnitPath());
}

} // namespace LogonRegistration
