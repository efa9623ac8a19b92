#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <sys/mount.h>

// A btrfs file system in a sparse image file, mounted at path through a loop device for as long as the object
// lives. Where mkfs.btrfs is missing (scripts/install-deps installs btrfs-progs) or mounting is not permitted,
// mounted() is false and whyNot() says why.
class LoopBtrfs {
public:
    LoopBtrfs(const QString& image, const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (mkfs.isEmpty()) {
            m_whyNot = QStringLiteral("mkfs.btrfs is not installed");
            return;
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(imageSize)) {
            m_whyNot = QStringLiteral("no image file: ") + file.errorString();
            return;
        }
        file.close();
        if (!succeeds(mkfs, {QStringLiteral("-q"), image}))
            return;
        m_mounted = succeeds(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, path});
    }
    ~LoopBtrfs()
    {
        if (m_mounted) // the loop device is released with the last mount
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    LoopBtrfs(const LoopBtrfs&) = delete;
    LoopBtrfs& operator=(const LoopBtrfs&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& whyNot() const { return m_whyNot; }

private:
    static constexpr qint64 imageSize = 128 << 20; // a little above the smallest btrfs with default settings

    bool succeeds(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        process.kill();
        process.waitForFinished();
        m_whyNot = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }

    QString m_path;
    QString m_whyNot;
    bool m_mounted = false;
};
