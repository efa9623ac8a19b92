#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QStringList>

class QSocketNotifier;

// Tells when file systems were mounted. Waits in the event loop for the kernel's word that the mount table
// changed; it does not poll on a timer.
class MountWatcher : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The mount points of the mounts that are new since the last look, in the order they were mounted.
    void mounted(const QStringList& mountPoints);
};

// The kernel's mount table of this process (/proc/self/mountinfo, which reports a change as POLLPRI). A mount is
// known by the kernel's mount id, so a medium taken out and put back at the same place is new again.
class MountInfoWatcher final : public MountWatcher {
    Q_OBJECT

public:
    // The mounts present now are not new.
    explicit MountInfoWatcher(QObject* parent = nullptr);
    ~MountInfoWatcher() override;

    // False when the mount table cannot be watched (no /proc): no medium is then ever reported.
    bool watching() const { return m_notifier != nullptr; }

private:
    struct Mount {
        QByteArray id;
        QString mountPoint;
    };
    QList<Mount> readMounts() const;
    void tableChanged();

    QSet<QByteArray> m_known; // mount ids
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
