#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small tmpfs (1 MiB): a real full disk for tests. The path is empty when mounting is not permitted.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path)
    {
        QDir().mkpath(path);
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=1m") == 0)
            m_path = path;
    }
    ~SmallDisk()
    {
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};
