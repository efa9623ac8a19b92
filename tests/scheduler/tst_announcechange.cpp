/*
 * Starts the real program with /silent on an offscreen platform as a background instance and waits
 * until its channel reports it running. Then it changes a saved definition and announces the
 * change. Instead of the program, the announcement is given a shell script that appends its
 * arguments to started.txt, so the existence of that file would mean a second instance was
 * started. Finally a reload over the local channel must answer true.
 */
#include "TestEnv.h"
#include "scheduler/AutoBackupChange.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/SilentBackupChannel.h"
#include "store/Recordset.h"
#include "util/LocalCommandClient.h"

#include <QProcess>
#include <QtTest>


using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// The program path is built from the build directory macro at compile time.
const QString program = QStringLiteral(QV_BINARY_DIR "/bin/qvsafe");
} // namespace

class TestAnnounceChange : public QObject {
    Q_OBJECT

private slots:
    void runningBackgroundInstanceIsToldToReload();
};

// A saved change reaches a running background instance over its channel; no second one is started.
void TestAnnounceChange::runningBackgroundInstanceIsToldToReload()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    QVERIFY(loadRecordset(ctx));
    ctx.autoBackups->addNew(); // a daily definition keeps the instance running
    ctx.autoBackups->setField(col::Id, 1);
    ctx.autoBackups->setField(col::File, env.path(u"Auftrag.qvb"_s));
    ctx.autoBackups->setField(col::Modus, 3);
    ctx.autoBackups->setField(col::Uhrzeit, u"03:00"_s);
    ctx.autoBackups->setField(col::bActive, true);
    // Saved before the instance starts, so it has a definition to load.
    QVERIFY(saveAutoBackups(ctx, SaveBy::User));

    QProcess background;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without display variables and with the offscreen platform, the child runs without any
    // display server.
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    background.setProcessEnvironment(environment);
    background.start(program, {u"/silent"_s});
    // Ends the instance however the test leaves, including early returns from failed checks.
    const auto end = qScopeGuard([&background] {
        background.terminate(); // the instance this test started, by its process id
        background.waitForFinished(10000);
    });
    // Polls for up to 30 seconds until the channel reports an instance.
    QTRY_VERIFY_WITH_TIMEOUT(SilentBackupChannel::backgroundInstanceRuns(), 30000);

    const QString starts = env.path(u"started.txt"_s);
    const QString starter =
        env.writeFile(u"bin/qvsafe"_s, "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(starts) + "'\n");
    // Executable for the owner only, so the announcement can start it.
    QFile::setPermissions(starter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ctx.autoBackups->moveFirst();
    ctx.autoBackups->setField(col::Uhrzeit, u"04:00"_s);
    QVERIFY(saveAutoBackups(ctx, SaveBy::User));
    announceAutoBackupChange(ctx, starter);
    QVERIFY2(!QFile::exists(starts), "a second background instance was started");
    // The instance takes the changed file over: its reload answers OK.
    QCOMPARE(LocalCommandClient::send(SilentBackupChannel::serverName(), u"reload"_s), std::optional<bool>(true));
}

QTEST_GUILESS_MAIN(TestAnnounceChange)
#include "tst_announcechange.moc"
