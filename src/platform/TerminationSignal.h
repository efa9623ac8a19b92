#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal on the event loop, so that a process asked to end by the service manager,
// the end of the session or Ctrl+C ends its work in order instead of dying in the middle of a copy. One
// object at a time; while it lives the default actions of both signals are replaced, and they come back when
// it is destroyed.
class TerminationSignal : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();

private:
    void drain();

    int m_readFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
