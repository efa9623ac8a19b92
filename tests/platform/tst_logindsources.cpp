#include "platform/IdleTime.h"
#include "platform/ShutdownWatcher.h"
#include "platform/SleepWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString Login = u"org.freedesktop.login1"_s;
const QString LoginPath = u"/org/freedesktop/login1"_s;
const QString Manager = u"org.freedesktop.login1.Manager"_s;

// The login manager's part that the program uses: Inhibit hands out the write end of a pipe, so that the test
// sees when the program lets the lock go.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList requests; // what, who, why, mode of each Inhibit
    int lockReadEnd = -1;

    ~FakeLoginManager() override
    {
        if (lockReadEnd >= 0)
            ::close(lockReadEnd);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        requests << (QStringList{what, who, why, mode}).join(u'|');
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        if (lockReadEnd >= 0)
            ::close(lockReadEnd);
        lockReadEnd = ends[0];
        QDBusUnixFileDescriptor lock(ends[1]); // a copy: the program holds the only write end
        ::close(ends[1]);
        return lock;
    }
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public slots:
    uint GetSessionIdleTime() { return 4242; }
};

// Whether every write end of the lock's pipe is closed (the lock was let go).
bool lockReleased(int readEnd)
{
    pollfd end{readEnd, POLLIN, 0};
    if (::poll(&end, 1, 10000) != 1)
        return false;
    char byte;
    return ::read(readEnd, &byte, 1) == 0;
}
} // namespace

class TestLogindSources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shutdownHoldIsTakenAndLetGo();
    void resumeIsReportedAfterSleep();
    void idleTimeComesFromTheSessionBus();

private:
    // Serves objects on the private bus from a thread of their own (the program's calls block this one).
    void serve(QObject* object, const QString& service, const QString& path);
    void emitSignal(const QString& name, bool value);

    QProcess m_bus;
    QString m_address;
    QThread m_serviceThread;
    FakeLoginManager* m_login = nullptr;
    QList<QObject*> m_served;   // deleted at the end, after their thread
    QStringList m_serviceNames; // the connections they are served on
};

void TestLogindSources::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_bus.waitForStarted());
    QVERIFY(m_bus.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    m_serviceThread.start();
    m_login = new FakeLoginManager;
    serve(m_login, Login, LoginPath);
}

void TestLogindSources::cleanupTestCase()
{
    for (const QString& name : std::as_const(m_serviceNames))
        QDBusConnection::disconnectFromBus(name);
    m_serviceThread.quit();
    m_serviceThread.wait();
    qDeleteAll(m_served);
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestLogindSources::serve(QObject* object, const QString& service, const QString& path)
{
    m_served << object;
    m_serviceNames << service;
    object->moveToThread(&m_serviceThread);
    bool ok = false;
    QMetaObject::invokeMethod(
        object,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, service);
            ok = bus.registerObject(path, object, QDBusConnection::ExportAllSlots) && bus.registerService(service);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(ok);
}

void TestLogindSources::emitSignal(const QString& name, bool value)
{
    QDBusMessage signal = QDBusMessage::createSignal(LoginPath, Manager, name);
    signal << value;
    // From the connection that owns the login manager's name: listeners ask for that sender.
    QVERIFY(QDBusConnection(Login).send(signal));
}

void TestLogindSources::shutdownHoldIsTakenAndLetGo()
{
    LogindShutdownWatcher watcher(u"Quarvel Backup"_s, u"Vor dem Abmelden"_s);
    QSignalSpy shuttingDown(&watcher, &ShutdownWatcher::shuttingDown);
    watcher.hold(true);
    QCOMPARE(m_login->requests, QStringList{u"shutdown|Quarvel Backup|Vor dem Abmelden|delay"_s});
    watcher.hold(true); // held already: no second lock
    QCOMPARE(m_login->requests.size(), 1);

    emitSignal(u"PrepareForShutdown"_s, true);
    QVERIFY(shuttingDown.wait(10000));
    watcher.hold(false);
    QVERIFY(lockReleased(m_login->lockReadEnd));

    // Armed again (after a reload) it takes a new lock; a shutdown called off after the hold was let go takes none.
    watcher.hold(true);
    QCOMPARE(m_login->requests.size(), 2);
    const int secondLock = m_login->lockReadEnd;
    m_login->lockReadEnd = -1;
    watcher.hold(false);
    QVERIFY(lockReleased(secondLock));
    ::close(secondLock);
    emitSignal(u"PrepareForShutdown"_s, false);
    emitSignal(u"PrepareForShutdown"_s, true); // arrives after the first
    QVERIFY(shuttingDown.wait(10000));
    QCOMPARE(m_login->requests.size(), 2); // not wanted: not taken again
}

void TestLogindSources::resumeIsReportedAfterSleep()
{
    LogindSleepWatcher watcher;
    QSignalSpy resumed(&watcher, &SleepWatcher::resumed);
    emitSignal(u"PrepareForSleep"_s, true);
    emitSignal(u"PrepareForSleep"_s, false);
    QVERIFY(resumed.wait(10000));
    QCOMPARE(resumed.size(), 1);
}

void TestLogindSources::idleTimeComesFromTheSessionBus()
{
    // Nobody on the bus tells the idle time: not known.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"does not tell the idle time"_s));
    QCOMPARE(createIdleTime()->idleMilliseconds(), std::nullopt);

    serve(new FakeScreenSaver, u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s);
    QCOMPARE(createIdleTime()->idleMilliseconds(), std::optional<qint64>(4242));
}

QTEST_GUILESS_MAIN(TestLogindSources)

#include "tst_logindsources.moc"
