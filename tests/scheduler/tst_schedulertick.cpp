#include "TestEnv.h"
#include "scheduler/AutoBackupChangeStamp.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/SchedulerTick.h"
#include "store/Recordset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
const QDate Today(2024, 3, 15);

QString jobOf(int id)
{
    return u"/jobs/Auftrag "_s + QString::number(id) + u".qvb"_s;
}

void addDefinition(Recordset& table, int id, const ScheduleRow& row)
{
    table.addNew();
    table.setField(col::Id, id);
    table.setField(col::File, jobOf(id));
    table.setField(col::Modus, row.mode);
    table.setField(col::bActive, row.active);
    table.setField(col::Nachholen, row.catchUp);
    table.setField(col::Uhrzeit, row.timeOfDay);
    table.setField(col::Minuten, row.minutes);
    table.setField(col::Wochentag, row.weekday);
    writeScheduleRow(table, row);
}

// The row of a definition as the definitions file holds it now.
ScheduleRow storedRow(AppContext& ctx, int id)
{
    Recordset file;
    file.openFile(ctx.autoBackupFile, "qvb"_ba, AutoBackupDefinitions::FileVersion, ctx);
    file.moveFirst();
    for (; !file.eof(); file.moveNext())
        if (file.field(col::Id).toInt() == id)
            return readScheduleRow(file);
    return {};
}

// Records what the tick asks of the instance.
struct Instance {
    QStringList runs;
    QList<QList<int>> offers;
    std::optional<qint64> idle;
    std::function<void()> duringRun = [] {};

    SchedulerHooks hooks()
    {
        return {.runJob =
                    [this](const QString& job) {
                        runs << job;
                        duringRun();
                    },
                .offerCatchUps = [this](const QList<int>& ids) { offers << ids; },
                .idleMilliseconds = [this] { return idle; },
                .startIdleMonitor = [] {}};
    }
};
} // namespace

class TestSchedulerTick : public QObject {
    Q_OBJECT

private slots:
    void missedRunsAreOfferedInOneWindowAndSaved();
    void changeStampIsComparedEvery12Seconds();
    void idleRunIsNotStartedAgainWhileItRuns();
};

void TestSchedulerTick::missedRunsAreOfferedInOneWindowAndSaved()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx); // no file yet: an empty table
    env.clock.set(QDateTime(Today, QTime(14, 0, 5)));
    const QDateTime twoDaysAgo(Today.addDays(-2), QTime(12, 0));
    addDefinition(*ctx.autoBackups, 1, {.mode = 3, .timeOfDay = u"12:00"_s, .lastStartedAt = twoDaysAgo});
    addDefinition(*ctx.autoBackups, 2,
                  {.mode = 4, .timeOfDay = u"09:00"_s, .weekday = 1, .lastStartedAt = twoDaysAgo.addDays(-10)});
    addDefinition(*ctx.autoBackups, 3, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now().addSecs(-3700)});
    addDefinition(*ctx.autoBackups, 4,
                  {.mode = 3, .active = false, .timeOfDay = u"12:00"_s, .lastStartedAt = twoDaysAgo});

    Instance instance;
    SchedulerTick tick(ctx, instance.hooks());
    tick.tick();
    const QList<QList<int>> oneWindow{{1, 2}};
    QCOMPARE(instance.offers, oneWindow);
    QCOMPARE(instance.runs, QStringList{jobOf(3)});
    // The offers are in the file, so that a restart does not offer them again.
    QCOMPARE(storedRow(ctx, 1).catchUpDay, Today);
    QCOMPARE(storedRow(ctx, 2).catchUpDay, Today);
    QCOMPARE(storedRow(ctx, 2).lastStartedAt, env.clock.now());
    QVERIFY(!storedRow(ctx, 4).catchUpDay.isValid());

    env.clock.advanceSecs(1);
    tick.tick();
    QCOMPARE(instance.offers.size(), 1);
    QCOMPARE(instance.runs.size(), 1);
}

void TestSchedulerTick::changeStampIsComparedEvery12Seconds()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx); // no file yet: an empty table
    addDefinition(*ctx.autoBackups, 1, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now()});
    Instance instance;
    SchedulerTick tick(ctx, instance.hooks());
    tick.tick();

    // Another instance adds a definition and moves the stamp.
    Recordset file;
    appendAutoBackupColumns(file);
    addDefinition(file, 1, {.mode = 5, .minutes = 60});
    addDefinition(file, 2, {.mode = 3, .timeOfDay = u"12:00"_s});
    file.saveFile(ctx.autoBackupFile, "qvb"_ba, AutoBackupDefinitions::FileVersion, ctx.translator);
    env.clock.advanceSecs(5);
    stampAutoBackupChange(ctx);

    env.clock.advanceSecs(6);
    tick.tick();
    QCOMPARE(ctx.autoBackups->recordCount(), 1);
    env.clock.advanceSecs(1);
    tick.tick();
    QCOMPARE(ctx.autoBackups->recordCount(), 2);
}

void TestSchedulerTick::idleRunIsNotStartedAgainWhileItRuns()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx); // no file yet: an empty table
    addDefinition(*ctx.autoBackups, 1, {.mode = 1, .minutes = 10});
    Instance instance;
    instance.idle = 11 * 60 * 1000;
    SchedulerTick tick(ctx, instance.hooks());
    // The run takes 15 minutes and the event loop ticks meanwhile.
    instance.duringRun = [&] {
        env.clock.advanceSecs(15 * 60);
        tick.tick();
    };
    tick.tick();
    QCOMPARE(instance.runs.size(), 1);

    instance.duringRun = [] {};
    const QDateTime ended = env.clock.now();
    env.clock.advanceSecs(9 * 60);
    tick.tick();
    QCOMPARE(instance.runs.size(), 1);
    env.clock.set(ended.addSecs(10 * 60));
    tick.tick();
    QCOMPARE(instance.runs.size(), 2);
}

QTEST_GUILESS_MAIN(TestSchedulerTick)

#include "tst_schedulertick.moc"
