#pragma once

#include <QObject>

// Tells when the machine woke up from suspend or hibernation.
class SleepWatcher : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void resumed();
};

// The login manager's PrepareForSleep(false) on the system bus. Without a system bus nothing is ever reported.
class LogindSleepWatcher final : public SleepWatcher {
    Q_OBJECT

public:
    explicit LogindSleepWatcher(QObject* parent = nullptr);

private slots:
    void prepareForSleep(bool sleeping);
};
