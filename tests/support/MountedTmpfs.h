#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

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
        if (!m_mounted)
            m_whyNot = QStringLiteral("mounting a tmpfs is not permitted here: ") + QString::fromLocal8Bit(strerror(errno));
    }
    ~MountedTmpfs() { unmount(); }
    // Takes the file system away as pulling a disk does; its mount point stays as an empty folder.
    void unmount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        m_mounted = false;
    }
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& whyNot() const { return m_whyNot; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QString m_whyNot;
    bool m_mounted = false;
};
