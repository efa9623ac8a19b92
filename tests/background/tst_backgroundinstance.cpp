#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/SilentBackupChannel.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "store/Registry.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
const QString program = QStringLiteral(QV_BINARY_DIR "/bin/qvsafe");

// Starts the real program in the test's environment (HOME, XDG_* point into the test folder), without a
// display, or with `display` named to it (Qt draws offscreen all the same, where there is no tray).
void startProgram(QProcess& process, const QStringList& arguments, const QString& display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
}

// A job backing up one file, and the definitions file with one definition of each given kind for it.
QString prepareDefinitions(TestEnv& env, const QList<int>& modes)
{
    AppContext& ctx = *env.ctx;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    loadBackupSet(ctx, QString(), true, true, QString());
    JobItem item;
    item.backupFrom = env.path(u"Quelle/"_s);
    item.backupTo = env.path(u"Ziel/"_s);
    item.includeSubFolders = true;
    item.checked = true;
    item.preservePath = false;
    JobItems::addItem(*ctx.job.table, item);
    const QString job = env.path(u"Anmeldung.qvb"_s);
    if (!saveBackupSet(ctx, job))
        return {};

    locateAutoBackupFile(ctx);
    loadRecordset(ctx);
    int id = 0;
    for (int mode : modes) {
        ctx.autoBackups->addNew();
        ctx.autoBackups->setField(col::Id, ++id);
        ctx.autoBackups->setField(col::File, job);
        ctx.autoBackups->setField(col::Modus, mode);
        ctx.autoBackups->setField(col::Uhrzeit, u"03:00"_s);
        ctx.autoBackups->setField(col::Minuten, 1);
        ctx.autoBackups->setField(col::bActive, true);
    }
    return saveAutoBackups(ctx) ? job : QString();
}

// Ends the background instance that holds the lock.
void endBackgroundInstance()
{
    QLockFile lock(SilentBackupChannel::lockFilePath());
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.getLockInfo(&pid, &host, &application) && pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}
} // namespace

class TestBackgroundInstance : public QObject {
    Q_OBJECT

private slots:
    void logOnDefinitionsRunAndTheInstanceEnds();
    void secondInstanceFindsTheFirstAndEnds();
    void intervalDefinitionRunsWithoutDisplayOrTray_data();
    void intervalDefinitionRunsWithoutDisplayOrTray();
};

void TestBackgroundInstance::logOnDefinitionsRunAndTheInstanceEnds()
{
    TestEnv env;
    QVERIFY(!prepareDefinitions(env, {2, 2}).isEmpty());
    // The message window then stays closed after runs without warnings; otherwise the instance would wait
    // for a person to close it.
    Registry& registry = env.ctx->registry;
    registry.setDwordValue(registry.settingsRoot(), RegKeys::Settings, u"ShowMsgWindowOnlyAtWorseMessages"_s, 1);
    QProcess background;
    startProgram(background, {u"/silent"_s});
    QVERIFY2(background.waitForFinished(60000), "the instance did not end");
    QCOMPARE(background.exitStatus(), QProcess::NormalExit);
    QCOMPARE(background.exitCode(), 0);
    QVERIFY2(TestEnv::readFile(env.path(u"Ziel/a.txt"_s)) == "a", background.readAllStandardError().constData());
    QVERIFY(!SilentBackupChannel::backgroundInstanceRuns());
}

void TestBackgroundInstance::secondInstanceFindsTheFirstAndEnds()
{
    TestEnv env;
    QVERIFY(!prepareDefinitions(env, {2, 3}).isEmpty());
    const auto cleanup = qScopeGuard([] { endBackgroundInstance(); });

    // Another instance finds none and starts one; it stays for the daily definition.
    QVERIFY(!SilentBackupChannel::backgroundInstanceRuns());
    SilentBackupChannel::ensureBackgroundInstance(program);
    QTRY_VERIFY_WITH_TIMEOUT(SilentBackupChannel::backgroundInstanceRuns(), 30000);
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/a.txt"_s)), "a"_ba); // the log-on definition ran first

    QProcess second;
    startProgram(second, {u"/silent"_s});
    QVERIFY2(second.waitForFinished(30000), "the second instance did not end");
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(SilentBackupChannel::backgroundInstanceRuns());

    QLocalSocket client;
    client.connectToServer(SilentBackupChannel::serverName());
    QVERIFY(client.waitForConnected(5000));
    client.write("RELOAD\nstatus\n");
    QVERIFY(client.waitForBytesWritten(5000));
    QByteArray answers;
    QTRY_VERIFY_WITH_TIMEOUT((answers += client.readAll()).count('\n') == 2, 10000);
    QCOMPARE(answers, "OK\nOK\n"_ba);
}

void TestBackgroundInstance::intervalDefinitionRunsWithoutDisplayOrTray_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("trayNotices");

    QTest::addRow("a display without a tray") << u":97"_s << 1;
    QTest::addRow("no display: the console") << QString() << 0;
}

// Runs for a little more than a minute: the program has no clock of its own for tests.
void TestBackgroundInstance::intervalDefinitionRunsWithoutDisplayOrTray()
{
    QFETCH(QString, display);
    QFETCH(int, trayNotices);

    TestEnv env;
    QVERIFY(!prepareDefinitions(env, {5}).isEmpty()); // every minute
    QProcess background;
    startProgram(background, {u"/silent"_s}, display);
    const auto cleanup = qScopeGuard([&] {
        if (background.state() != QProcess::NotRunning) {
            background.kill();
            background.waitForFinished(10000);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(SilentBackupChannel::backgroundInstanceRuns(), 30000);
    QVERIFY(!QFileInfo::exists(env.path(u"Ziel/a.txt"_s))); // the interval counts from the start

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(env.path(u"Ziel/a.txt"_s)), 150000);
    QTRY_COMPARE_WITH_TIMEOUT(TestEnv::readFile(env.path(u"Ziel/a.txt"_s)), "a"_ba, 30000);
    QCOMPARE(background.state(), QProcess::Running);

    background.terminate(); // SIGTERM to this process, as the session's end or systemd sends it
    QVERIFY2(background.waitForFinished(30000), "the instance did not end");
    QCOMPARE(background.exitStatus(), QProcess::NormalExit);
    QCOMPARE(background.exitCode(), 0);
    QVERIFY(!SilentBackupChannel::backgroundInstanceRuns());
    const QString errors = QString::fromUtf8(background.readAllStandardError());
    QCOMPARE(errors.count(u"no system tray"_s), trayNotices);
}

QTEST_GUILESS_MAIN(TestBackgroundInstance)
#include "tst_backgroundinstance.moc"
