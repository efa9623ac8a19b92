/*
 * Tests BackgroundTriggers with fake platform sources. Fake watchers emit mount, sleep and
 * shutdown signals on demand, a fake session records power-off and log-off calls, and a fake idle
 * source counts how often it is made and asked. The Fixture passes these to BackgroundTriggers
 * through factories that also store pointers to the watchers they create, so a null pointer shows
 * a watcher was never made. Its table holds a medium definition (id 1) and a log-off definition
 * (id 2). Every run hook records the job and can throw a QvError once.
 */
#include "TestEnv.h"
#include "app/ui/BackgroundTriggers.h"
#include "platform/IdleTime.h"
#include "platform/MountWatcher.h"
#include "platform/SessionControl.h"
#include "platform/ShutdownWatcher.h"
#include "platform/SleepWatcher.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Same path as the stick's mount point in the fixture's mount table; emitting it simulates
// inserting the stick.
const QString Stick = u"/media/anna/STICK"_s;

struct FakeMountWatcher final : MountWatcher {};
struct FakeSleepWatcher final : SleepWatcher {
    void wake() { emit resumed(); }
};
struct FakeShutdownWatcher final : ShutdownWatcher {
    // Every hold call in order: true takes the hold, false lets it go.
    QList<bool> holds;
    void hold(bool on) override { holds << on; }
    void shutDown() { emit shuttingDown(); }
};
struct FakeSession final : SessionControl {
    QStringList calls;
    bool powerOff() override
    {
        calls << u"powerOff"_s;
        return true;
    }
    bool logOff() override
    {
        calls << u"logOff"_s;
        return true;
    }
};
struct FakeIdleTime final : IdleTime {
    // Points at the fixture's counter, so the count survives the watcher itself.
    int* asked;
    explicit FakeIdleTime(int* counter) : asked(counter) {}
    std::optional<qint64> idleMilliseconds() override
    {
        ++*asked;
        return 5000;
    }
};

void addDefinition(Recordset& table, int id, int mode)
{
    table.addNew();
    table.setField(col::Id, id);
    table.setField(col::File, QString(u"/jobs/"_s + QString::number(id) + u".qvb"_s));
    table.setField(col::Modus, mode);
    table.setField(col::bActive, true);
    table.setField(col::sOption1, u"all"_s);
}

struct Fixture {
    TestEnv env;
    AppContext& ctx = *env.ctx;
    QStringList runs;
    FakeMountWatcher* mountWatcher = nullptr;
    FakeShutdownWatcher* shutdownWatcher = nullptr;
    // Created up front and handed to the sources in the constructor; the fixture keeps the raw
    // pointers to drive and check them.
    FakeSleepWatcher* sleepWatcher = new FakeSleepWatcher;
    FakeSession* session = new FakeSession;
    int failNextRun = 0; // the error number the next run throws
    int idleMade = 0;
    int idleAsked = 0;
    std::unique_ptr<BackgroundTriggers> triggers;

    Fixture()
    {
        locateAutoBackupFile(ctx);
        loadRecordset(ctx);
        addDefinition(*ctx.autoBackups, 1, 8);
        addDefinition(*ctx.autoBackups, 2, 6);
        ctx.media = MediaPlaces(MediaPlaces::standardPrefixes(), {});
        // Three mounts: the root, the stick and a container overlay. The tests expect only the
        // stick to count as a medium.
        ctx.mounts = [] {
            return MountTable::fromText("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                        "2 1 8:17 / /media/anna/STICK rw - vfat /dev/sdb1 rw\n"
                                        "3 1 0:50 / /srv/container rw - overlay overlay rw\n",
                                        QString());
        };
        TriggerSources sources;
        sources.idleTime = [this] {
            ++idleMade;
            return std::make_unique<FakeIdleTime>(&idleAsked);
        };
        sources.mountWatcher = [this] {
            auto watcher = std::make_unique<FakeMountWatcher>();
            mountWatcher = watcher.get();
            return watcher;
        };
        sources.shutdownWatcher = [this] {
            auto watcher = std::make_unique<FakeShutdownWatcher>();
            shutdownWatcher = watcher.get();
            return watcher;
        };
        sources.sleepWatcher.reset(sleepWatcher);
        sources.sessionControl.reset(session);
        const auto run = [this](const QString& job) {
            runs << job;
            if (failNextRun)
                throw QvError(std::exchange(failNextRun, 0), u"Der Auftrag fehlt"_s);
        };
        // The log-off hooks report no message window and no warnings, so a log-off run never waits
        // for a person.
        BackgroundTriggerHooks hooks{.media = {.runJob = run, .runOpenedJob = run},
                                     .logOff = {.runJob = run,
                                                .messageWindowShown = [] { return false; },
                                                .resetWarnings = [] {},
                                                .warningCount = [] { return 0; },
                                                .waitForMessageWindowClosed = [] {}}};
        triggers = std::make_unique<BackgroundTriggers>(ctx, std::move(hooks), std::move(sources));
    }
};
} // namespace

class TestBackgroundTriggers : public QObject {
    Q_OBJECT

private slots:
    void onlyMediaMountedWhereMediaGoStartRuns();
    void shutdownRunsTheLogOffDefinitionsAndLetsGo();
    void idleTimeAndResumeReachTheInstance();
    void failedRunIsReportedAndTheNextMediumStillRuns();
};

void TestBackgroundTriggers::onlyMediaMountedWhereMediaGoStartRuns()
{
    Fixture f;
    // The first argument asks for media watching; without it no mount watcher is made.
    f.triggers->start(false, false);
    QVERIFY(!f.mountWatcher);
    f.triggers->start(true, false);
    QVERIFY(f.mountWatcher);
    // Both mount points arrive in one signal, but only the stick starts job 1.
    emit f.mountWatcher->mounted({u"/srv/container"_s, Stick});
    QCOMPARE(f.runs, QStringList{u"/jobs/1.qvb"_s});

    // A reload without medium definitions stops watching.
    QPointer<MountWatcher> watcher = f.mountWatcher;
    f.triggers->start(false, false);
    // The QPointer turning null shows the old watcher was deleted.
    QVERIFY(watcher.isNull());
}

void TestBackgroundTriggers::shutdownRunsTheLogOffDefinitionsAndLetsGo()
{
    Fixture f;
    QSignalSpy ending(f.triggers.get(), &BackgroundTriggers::sessionEnding);
    f.triggers->start(false, true);
    QVERIFY(f.shutdownWatcher);
    // Arming log-off takes the shutdown hold at once.
    QCOMPARE(f.shutdownWatcher->holds, QList<bool>{true});

    f.shutdownWatcher->shutDown();
    QCOMPARE(f.runs, QStringList{u"/jobs/2.qvb"_s});
    // The shutdown is the system's: nothing is asked or ended twice, the hold is let go and the instance ends.
    QVERIFY(f.session->calls.isEmpty());
    QCOMPARE(f.shutdownWatcher->holds, (QList<bool>{true, false}));
    QCOMPARE(ending.size(), 1);

    // A second shutdown signal runs nothing more.
    f.shutdownWatcher->shutDown();
    QCOMPARE(f.runs.size(), 1);
}

void TestBackgroundTriggers::idleTimeAndResumeReachTheInstance()
{
    Fixture f;
    QSignalSpy resumed(f.triggers.get(), &BackgroundTriggers::resumed);
    QCOMPARE(f.idleMade, 0); // nothing asks the desktop before an idle definition needs it
    QCOMPARE(f.triggers->idleMilliseconds(), std::optional<qint64>(5000));
    QCOMPARE(f.triggers->idleMilliseconds(), std::optional<qint64>(5000));
    QCOMPARE(f.idleMade, 1);
    // One idle source serves both questions: made once, asked twice.
    QCOMPARE(f.idleAsked, 2);
    f.sleepWatcher->wake();
    QCOMPARE(resumed.size(), 1);
}

void TestBackgroundTriggers::failedRunIsReportedAndTheNextMediumStillRuns()
{
    Fixture f;
    f.triggers->start(true, false);
    f.failNextRun = 8000;
    // The queued OK answers the error box the failed run brings up.
    f.env.ui.queueAnswer(vb::OK);
    emit f.mountWatcher->mounted({Stick});
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QCOMPARE(f.env.ui.boxes.first().text, u"Fehler bei der Sicherung auf einen eingelegten Datenträger: [8000] Der Auftrag fehlt"_s);

    // A second insertion still runs the job, so the error did not end the watching.
    emit f.mountWatcher->mounted({Stick});
    QCOMPARE(f.runs, (QStringList{u"/jobs/1.qvb"_s, u"/jobs/1.qvb"_s}));
}

QTEST_MAIN(TestBackgroundTriggers)

#include "tst_backgroundtriggers.moc"
