#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A tmpfs mounted at path with the given options ("size=1m,nr_inodes=40") for as long as the object lives.
// Where mounting is not permitted the folder is an ordinary one and mounted() says so.
class MountedTmpfs {
public:
    MountedTmpfs(const QString& path, const QString& options) : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.toLatin1().constData()) == 0;
    }
    ~MountedTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
};
