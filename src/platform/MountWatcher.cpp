/*
 * Keeps an open descriptor on this process's mountinfo and a notifier for its exceptional
 * condition. Each wake-up rereads the table, compares the mount ids with those seen last, and
 * emits mounted with the mount points whose ids are new.
 */
#include "platform/MountWatcher.h"

#include "platform/MountTable.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

MountInfoWatcher::MountInfoWatcher(QObject* parent) : MountWatcher(parent)
{
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        qWarning("qvsafe: the mount table cannot be watched; inserted media start no backup");
        return;
    }
    // The ids present at start are recorded so they are not reported later.
    for (const Mount& mount : readMounts())
        m_known.insert(mount.id);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountInfoWatcher::tableChanged);
}

MountInfoWatcher::~MountInfoWatcher()
{
    // The notifier is deleted before its descriptor is closed.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QList<MountInfoWatcher::Mount> MountInfoWatcher::readMounts() const
{
    QByteArray text;
    // The same descriptor is read again on each change, so it is rewound first.
    if (::lseek(m_fd, 0, SEEK_SET) < 0)
        return {};
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, count);
    }
    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT ..."
    QList<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 5)
            mounts.append({fields[0], MountTable::unescapeOctal(fields[4])});
    }
    return mounts;
}

void MountInfoWatcher::tableChanged()
{
    // The event loop's poll took the kernel's word; the table is read afresh.
    QStringList added;
    QSet<QByteArray> now;
    for (const Mount& mount : readMounts()) {
        now.insert(mount.id);
        if (!m_known.contains(mount.id))
            added.append(mount.mountPoint);
    }
    // Replacing the set drops ids that are gone, so a medium mounted again under a new id is
    // reported.
    m_known = now;
    if (!added.isEmpty())
        emit mounted(added);
}
