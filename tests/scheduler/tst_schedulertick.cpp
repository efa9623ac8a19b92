#include "ForwardingUi.h"
#include "RunFixture.h"
#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "platform/AppFolders.h"
#include "scheduler/AutoBackupChangeStamp.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/DefinitionById.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/SchedulerTick.h"
#include "store/Recordset.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <QtTest>

#include <ctime>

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
    table.setField(col::iOption1, row.dayOfMonth);
    writeScheduleRow(table, row);
}

// Definitions in memory as the background instance holds them, on the test's definitions file.
void startWith(AppContext& ctx, const QList<std::pair<int, ScheduleRow>>& definitions)
{
    locateAutoBackupFile(ctx);
    loadRecordset(ctx); // no file yet: an empty table
    for (const auto& [id, row] : definitions)
        addDefinition(*ctx.autoBackups, id, row);
}

// The definitions file as another instance saves it, with the change stamp moved.
void saveAsAnotherInstance(AppContext& ctx, const QList<std::pair<int, ScheduleRow>>& definitions)
{
    Recordset file;
    appendAutoBackupColumns(file);
    for (const auto& [id, row] : definitions)
        addDefinition(file, id, row);
    file.saveFile(ctx.autoBackupFile, "qvb"_ba, AutoBackupDefinitions::FileVersion, ctx.translator);
    stampAutoBackupChange(ctx);
}

// Ticks once a second until the clock shows `until`.
void tickUntil(FakeClock& clock, SchedulerTick& tick, const QDateTime& until)
{
    while (clock.now() < until) {
        clock.advanceSecs(1);
        tick.tick();
    }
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
    QList<QDateTime> runTimes;
    QList<QList<int>> offers;
    std::optional<qint64> idle;
    int idleAsked = 0;
    std::function<void()> duringRun = [] {};
    const Clock* clock = nullptr;

    explicit Instance(const Clock& c) : clock(&c) {}

    SchedulerHooks hooks()
    {
        return {.runJob =
                    [this](const QString& job) {
                        runs << job;
                        runTimes << clock->now();
                        const auto during = duringRun; // it may replace itself
                        during();
                    },
                .offerCatchUps = [this](const QList<int>& ids) { offers << ids; },
                .idleMilliseconds =
                    [this] {
                        ++idleAsked;
                        return idle;
                    },
                .startIdleMonitor = [] {}};
    }
};
} // namespace

class TestSchedulerTick : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void missedRunsAreOfferedInOneWindowAndSaved();
    void serviceModeRunsMissedRunsWithoutWindow();
    void changeStampIsComparedEvery12Seconds();
    void idleRunIsNotStartedAgainWhileItRuns();
    void idleTimeIsAskedOnlyForAnActiveIdleDefinition();
    void tickDuringARunGoesOnWithTheReloadedTable();
    void failingTickIsReportedAndTheNextStartsAfresh();
    void deletedJobIsReportedOncePerDueTime();
    void clockChangesNeitherRepeatNorLoseRuns_data();
    void clockChangesNeitherRepeatNorLoseRuns();
    void resumeOffersWhatWasMissedOnce();
};

void TestSchedulerTick::initTestCase()
{
    // The clock tests step through the changes of Berlin's summer time.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
}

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

    Instance instance(env.clock);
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

void TestSchedulerTick::serviceModeRunsMissedRunsWithoutWindow()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.serviceMode = true;
    env.clock.set(QDateTime(Today, QTime(14, 0, 5)));
    const QDateTime twoDaysAgo(Today.addDays(-2), QTime(12, 0));
    startWith(ctx, {{1, {.mode = 3, .timeOfDay = u"12:00"_s, .lastStartedAt = twoDaysAgo}},
                    {2, {.mode = 3, .catchUp = false, .timeOfDay = u"12:00"_s, .lastStartedAt = twoDaysAgo}}});
    Instance instance(env.clock);
    SchedulerTick tick(ctx, instance.hooks());
    tick.tick();
    env.clock.advanceSecs(1);
    tick.tick();
    QCOMPARE(instance.runs, QStringList{jobOf(1)});
    QVERIFY(instance.offers.isEmpty());
    QCOMPARE(storedRow(ctx, 1).catchUpDay, Today);
}

void TestSchedulerTick::changeStampIsComparedEvery12Seconds()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx); // no file yet: an empty table
    addDefinition(*ctx.autoBackups, 1, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now()});
    Instance instance(env.clock);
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
    Instance instance(env.clock);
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

// The desktop is asked for the idle time (a D-Bus call) once a second only while a definition needs it.
void TestSchedulerTick::idleTimeIsAskedOnlyForAnActiveIdleDefinition()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx); // no file yet: an empty table
    addDefinition(*ctx.autoBackups, 1, {.mode = 5, .minutes = 60});
    addDefinition(*ctx.autoBackups, 2, {.mode = 1, .active = false, .minutes = 10});
    Instance instance(env.clock);
    SchedulerTick tick(ctx, instance.hooks());
    tickUntil(env.clock, tick, env.clock.now().addSecs(3));
    QCOMPARE(instance.idleAsked, 0);

    definitionById(ctx, 2)->setField(col::bActive, true);
    tickUntil(env.clock, tick, env.clock.now().addSecs(3));
    QCOMPARE(instance.idleAsked, 3);
}

void TestSchedulerTick::tickDuringARunGoesOnWithTheReloadedTable()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    env.clock.set(QDateTime(Today, QTime(11, 59, 40)));
    const QList<std::pair<int, ScheduleRow>> definitions{
        {1, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now().addSecs(-3601)}},
        {2, {.mode = 3, .timeOfDay = u"12:00"_s, .lastStartedAt = env.clock.now(), .executionDay = Today.addDays(-1)}},
        {3, {.mode = 5, .minutes = 1, .lastStartedAt = QDateTime(Today, QTime(11, 59))}}};
    startWith(ctx, definitions);
    Instance instance(env.clock);
    SchedulerTick tick(ctx, instance.hooks());
    // The interval run lasts 40 seconds: another instance saves the definitions meanwhile, and the ticks of the
    // run take the file over and start (queue) the daily run at 12:00 and the one-minute run at 12:00:01.
    instance.duringRun = [&] {
        instance.duringRun = [] {};
        saveAsAnotherInstance(ctx, definitions);
        tickUntil(env.clock, tick, QDateTime(Today, QTime(12, 0, 20)));
    };
    tick.tick();
    QCOMPARE(instance.runs, (QStringList{jobOf(1), jobOf(2), jobOf(3)}));
    // The scan after the long run went on with the reloaded table at the time then: neither the daily run
    // again, nor the one-minute run before its minute passed.
    tickUntil(env.clock, tick, QDateTime(Today, QTime(12, 2, 0)));
    QCOMPARE(instance.runs.count(jobOf(2)), 1);
    QCOMPARE(instance.runTimes.last(), QDateTime(Today, QTime(12, 1, 2)));
    QCOMPARE(instance.runs.count(jobOf(3)), 2);
    QCOMPARE(storedRow(ctx, 2).executionDay, Today);
}

namespace {
// Shows the boxes of a ScriptedUi, calling `whileShown` before each returns (the event loop of a modal box).
class BoxUi final : public ForwardingUi {
public:
    using ForwardingUi::ForwardingUi;
    std::function<void()> whileShown = [] {};
    int messageBox(const QString& text, int buttons, const QString& title) override
    {
        whileShown();
        return ForwardingUi::messageBox(text, buttons, title);
    }
};
} // namespace

void TestSchedulerTick::failingTickIsReportedAndTheNextStartsAfresh()
{
    TestEnv env;
    BoxUi ui(env.ui);
    AppContext ctx(ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    startWith(ctx, {{3, {.mode = 3, .timeOfDay = u"12:00"_s, .lastStartedAt = env.clock.now().addDays(-2)}},
                    {1, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now().addSecs(-3601)}},
                    {2, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now().addSecs(-3601)}}});
    Instance instance(env.clock);
    SchedulerTick tick(ctx, instance.hooks());
    instance.duringRun = [&] {
        instance.duringRun = [] {};
        throw QvError(QvErr::FailedStep, u"Der Auftrag ist beschädigt"_s);
    };
    // The box is modal: the timer ticks while it is open, and those ticks wait for it.
    ui.whileShown = [&] {
        env.clock.advanceSecs(1);
        tick.tick();
    };
    tick.tick();
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text, u"Fehler bei der Prüfung der Zeitpläne: [8000] Der Auftrag ist beschädigt"_s);
    QCOMPARE(env.ui.boxes[0].buttons & vb::Critical, vb::Critical);
    QCOMPARE(instance.runs, QStringList{jobOf(1)});
    QCOMPARE(instance.offers, QList<QList<int>>{{3}}); // found before the error, and stored as offered

    // The next tick goes through every definition; the failed one waits for its next due time.
    env.clock.advanceSecs(1);
    tick.tick();
    QCOMPARE(instance.runs, (QStringList{jobOf(1), jobOf(2)}));
    QCOMPARE(env.ui.boxes.size(), 1);
}

void TestSchedulerTick::deletedJobIsReportedOncePerDueTime()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.run.silentMode = true; // the background instance's runs
    env.clock.set(QDateTime(Today, QTime(11, 58, 0)));
    startWith(ctx, {{1, {.mode = 5, .minutes = 1, .lastStartedAt = env.clock.now()}},
                    {2, {.mode = 3, .timeOfDay = u"12:00"_s, .lastStartedAt = env.clock.now()}}});
    QVERIFY(!QFileInfo::exists(jobOf(1)) && !QFileInfo::exists(jobOf(2)));
    runfixture::NoPrinter printer;
    runfixture::NoMailer mailer;
    BackupRun run(ctx, printer, mailer);
    SchedulerTick tick(ctx, {.runJob = [&](const QString& job) { run.makeBackupNow(job); },
                             .offerCatchUps = [](const QList<int>&) { QFAIL("nothing was missed"); },
                             .idleMilliseconds = [] { return std::optional<qint64>(); },
                             .startIdleMonitor = [] {}});
    tick.tick();
    tickUntil(env.clock, tick, QDateTime(Today, QTime(12, 3, 30)));

    const auto notFound = [&](int id) {
        const QString text = u"Der Auftrag "_s + jobOf(id) + u" kann nicht gefunden werden."_s;
        qsizetype count = 0;
        for (const ScriptedUi::Box& box : env.ui.boxes)
            count += box.text.startsWith(text);
        for (const RunMessage& message : env.ui.runMessages)
            count += message.text.startsWith(text);
        return count;
    };
    QCOMPARE(notFound(1), 5); // every minute from 11:59:01 to 12:03:05
    QCOMPARE(notFound(2), 1);
    QCOMPARE(ctx.autoBackups->recordCount(), 2);
    QCOMPARE(storedRow(ctx, 1).mode, 5);
    QCOMPARE(storedRow(ctx, 2).executionDay, Today);
}

void TestSchedulerTick::clockChangesNeitherRepeatNorLoseRuns_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("jumpAfter"); // seconds of ticking before the clock is set; 0: never
    QTest::addColumn<int>("jump");
    QTest::addColumn<QString>("dailyAt");
    QTest::addColumn<int>("intervalRuns");

    // Local time of Berlin: summer time ends on 27 October 2024 (03:00 -> 02:00) and starts on 31 March
    // (02:00 -> 03:00). The ticks go on for 8400 seconds of real time.
    QTest::addRow("summer time ends, 02:30 comes twice")
        << QDateTime(QDate(2024, 10, 27), QTime(1, 50)) << 0 << 0 << u"02:30"_s << 2;
    QTest::addRow("summer time starts, 02:30 never comes")
        << QDateTime(QDate(2024, 3, 31), QTime(1, 50)) << 0 << 0 << u"02:30"_s << 2;
    // Set by hand: back from 14:40 to 13:40 (the interval counts anew from 13:40), forward from 14:10 to 15:10.
    QTest::addRow("clock set back an hour")
        << QDateTime(QDate(2024, 6, 10), QTime(13, 50)) << 3000 << -3600 << u"14:30"_s << 1;
    QTest::addRow("clock set forward an hour")
        << QDateTime(QDate(2024, 6, 10), QTime(13, 50)) << 1200 << 3600 << u"14:30"_s << 2;
}

void TestSchedulerTick::clockChangesNeitherRepeatNorLoseRuns()
{
    QFETCH(QDateTime, start);
    QFETCH(int, jumpAfter);
    QFETCH(int, jump);
    QFETCH(QString, dailyAt);
    QFETCH(int, intervalRuns);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    env.clock.set(start);
    startWith(
        ctx,
        {{1, {.mode = 5, .minutes = 60, .lastStartedAt = start}},
         {2, {.mode = 3, .timeOfDay = dailyAt, .lastStartedAt = start, .executionDay = start.date().addDays(-1)}}});
    Instance instance(env.clock);
    SchedulerTick tick(ctx, instance.hooks());
    tick.tick();
    for (int second = 1; second <= 8400; ++second) {
        env.clock.advanceSecs(second == jumpAfter ? jump + 1 : 1);
        tick.tick();
    }

    QList<QDateTime> intervalTimes;
    for (qsizetype i = 0; i < instance.runs.size(); ++i)
        if (instance.runs[i] == jobOf(1))
            intervalTimes << instance.runTimes[i];
    QCOMPARE(intervalTimes.size(), intervalRuns);
    for (qsizetype i = 1; i < intervalTimes.size(); ++i)
        QVERIFY2(intervalTimes[i - 1].secsTo(intervalTimes[i]) > 3600, "an interval run came early");
    // The daily definition runs (or, when the clock skipped its time, is offered) exactly once.
    const qsizetype offered =
        std::ranges::count_if(instance.offers, [](const QList<int>& ids) { return ids.contains(2); });
    QCOMPARE(instance.runs.count(jobOf(2)) + offered, 1);
}

void TestSchedulerTick::resumeOffersWhatWasMissedOnce()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QDate slept(2024, 3, 11);
    env.clock.set(QDateTime(slept, QTime(18, 0)));
    startWith(
        ctx,
        {{1,
          {.mode = 3, .timeOfDay = u"12:00"_s, .lastStartedAt = QDateTime(slept, QTime(12, 0)), .executionDay = slept}},
         {2, {.mode = 5, .minutes = 60, .lastStartedAt = env.clock.now()}}});
    Instance instance(env.clock);
    SchedulerTick tick(ctx, instance.hooks());
    tick.tick();

    // Four days later, an hour before the daily time.
    const QDateTime woke(slept.addDays(4), QTime(11, 0));
    env.clock.set(woke);
    tick.resumed();
    QCOMPARE(instance.offers, QList<QList<int>>{{1}});
    QCOMPARE(instance.runs, QStringList{jobOf(2)});
    QCOMPARE(instance.runTimes, QList<QDateTime>{woke});

    tickUntil(env.clock, tick, QDateTime(woke.date(), QTime(12, 0, 30)));
    QCOMPARE(instance.offers.size(), 1);
    QCOMPARE(instance.runs.count(jobOf(1)), 1); // on time at 12:00
    QCOMPARE(instance.runs.count(jobOf(2)), 2); // at waking and an hour later
}

QTEST_GUILESS_MAIN(TestSchedulerTick)

#include "tst_schedulertick.moc"
