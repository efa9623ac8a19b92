#include "TestEnv.h"
#include "util/LocalCommandClient.h"
#include "windows/ProgramWindowChannel.h"
#include "windows/ProgramWindowServer.h"

#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
// An interactive instance's end of the channel, in a thread of its own: the client calls wait for the
// answer without processing events.
class InstanceThread final : public QThread {
public:
    explicit InstanceThread(bool hasWindow) : m_hasWindow(hasWindow) {}
    ~InstanceThread() override
    {
        quit();
        wait();
    }

    // Starts the thread; true when its server listens.
    bool startListening()
    {
        start();
        m_ready.acquire();
        return m_listening;
    }

    std::atomic<int> showRequests = 0;

protected:
    void run() override
    {
        ProgramWindowServer server([this] {
            ++showRequests;
            return m_hasWindow;
        });
        m_listening = server.listen();
        m_ready.release();
        exec();
    }

private:
    bool m_hasWindow;
    bool m_listening = false;
    QSemaphore m_ready;
};

// A stand-in for the program: a script that leaves a file behind when it is started.
QString fakeProgram(TestEnv& env)
{
    const QString script =
        env.writeFile(u"programm.sh"_s, "#!/bin/sh\ntouch \"" + QFile::encodeName(env.path(u"gestartet"_s)) + "\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}
} // namespace

class TestProgramWindowChannel : public QObject {
    Q_OBJECT

private slots:
    void openBringsTheInstanceForwardOrStartsTheProgram_data();
    void openBringsTheInstanceForwardOrStartsTheProgram();
    void onlyShowIsAccepted();
    void theFirstInstanceKeepsTheChannel();
};

void TestProgramWindowChannel::openBringsTheInstanceForwardOrStartsTheProgram_data()
{
    QTest::addColumn<bool>("instance");
    QTest::addColumn<bool>("hasWindow");
    QTest::addRow("an instance with its window") << true << true;
    QTest::addRow("an instance without a window") << true << false;
    QTest::addRow("no instance") << false << false;
}

void TestProgramWindowChannel::openBringsTheInstanceForwardOrStartsTheProgram()
{
    QFETCH(bool, instance);
    QFETCH(bool, hasWindow);

    TestEnv env;
    const QString program = fakeProgram(env);
    InstanceThread thread(hasWindow);
    if (instance)
        QVERIFY(thread.startListening());

    QCOMPARE(ProgramWindowChannel::showProgramWindow(), instance && hasWindow);
    ProgramWindowChannel::openProgramWindow(program);
    QCOMPARE(thread.showRequests.load(), instance ? 2 : 0);
    if (instance && hasWindow) {
        QTest::qWait(500);
        QVERIFY(!QFile::exists(env.path(u"gestartet"_s)));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(env.path(u"gestartet"_s)), 10000);
    }
}

void TestProgramWindowChannel::onlyShowIsAccepted()
{
    TestEnv env;
    InstanceThread thread(true);
    QVERIFY(thread.startListening());
    const QString name = ProgramWindowChannel::serverName();
    QVERIFY(name.startsWith(env.path(u"runtime/qvsafe/"_s)));
    QCOMPARE(LocalCommandClient::send(name, u"SHOW"_s), std::optional<bool>(true));
    QCOMPARE(LocalCommandClient::send(name, u"reload"_s), std::optional<bool>(false));
    QCOMPARE(LocalCommandClient::send(name, QString()), std::optional<bool>(false));
    QCOMPARE(thread.showRequests.load(), 1);
    // Only this user may open the socket.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
}

void TestProgramWindowChannel::theFirstInstanceKeepsTheChannel()
{
    TestEnv env;
    // A socket file left behind by an instance that ended does not stand in the way.
    env.writeFile(u"runtime/qvsafe/"_s + QFileInfo(ProgramWindowChannel::serverName()).fileName(), "alt");
    auto first = std::make_unique<InstanceThread>(true);
    QVERIFY(first->startListening());
    {
        InstanceThread second(false);
        QVERIFY(!second.startListening());
    }
    QVERIFY(ProgramWindowChannel::showProgramWindow()); // still the first one's
    QCOMPARE(first->showRequests.load(), 1);

    // Once the first has ended, the next instance takes the channel.
    first.reset();
    QVERIFY(!ProgramWindowChannel::showProgramWindow());
    InstanceThread next(true);
    QVERIFY(next.startListening());
    QVERIFY(ProgramWindowChannel::showProgramWindow());
    QCOMPARE(next.showRequests.load(), 1);
}

QTEST_GUILESS_MAIN(TestProgramWindowChannel)
#include "tst_programwindowchannel.moc"
