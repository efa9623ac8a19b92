#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Tells when the machine begins to shut down, and may hold the shutdown back for a moment meanwhile.
class ShutdownWatcher : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Takes (true) or lets go (false) the hold on the shutdown. Letting go lets a shutdown under way go on.
    virtual void hold(bool on) = 0;

signals:
    // The shutdown began; while held it waits until the hold is let go (or the system's delay ran out).
    void shuttingDown();
};

// The login manager's "delay" inhibitor lock for "shutdown" and its PrepareForShutdown signal on the system bus.
// logind waits for the lock at most InhibitDelayMaxSec (5 seconds unless the system is set otherwise).
class LogindShutdownWatcher final : public ShutdownWatcher {
    Q_OBJECT

public:
    // who and why are shown by desktops that list what holds a shutdown back.
    LogindShutdownWatcher(QString who, QString why, QObject* parent = nullptr);

    void hold(bool on) override;

private slots:
    void prepareForShutdown(bool starting);

private:
    void takeLock();

    QString m_who;
    QString m_why;
    bool m_wanted = false;
    QDBusUnixFileDescriptor m_lock; // the lock lasts as long as this descriptor is open
};
