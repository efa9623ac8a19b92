#include "FakeClock.h"
#include "TestEnv.h"
#include "engine/RunProgress.h"
#include "engine/RunProgressDisplay.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A run driven over a fake clock: each step moves the clock, walks and copies, and asks for an update.
struct ClockedRun {
    FakeClock clock;
    RunProgress progress;

    explicit ClockedRun(const QList<std::optional<qint64>>& counts) { progress.start(clock.now(), counts); }

    void item(std::optional<qint64> counted)
    {
        progress.nextItem(u"/quelle/"_s);
        if (counted)
            progress.itemCounted(*counted);
    }
    // Walks files, each of bytesPerFile, spread over the milliseconds given, updating after every file.
    void walk(qint64 files, qint64 bytesPerFile, qint64 msecs)
    {
        for (qint64 i = 0; i < files; ++i) {
            clock.set(clock.now().addMSecs(msecs / files));
            if (bytesPerFile > 0)
                progress.fileCopied(bytesPerFile);
            progress.fileWalked();
            progress.updateDue(clock.now());
        }
    }
    RunFigures figures()
    {
        clock.set(clock.now().addMSecs(RunProgress::UpdateIntervalMs));
        progress.updateDue(clock.now());
        return progress.figures();
    }
};
} // namespace

class TestRunProgress : public QObject {
    Q_OBJECT

private slots:
    void theBarCoversAllItems();
    void aCountLearnedLateNeverMovesTheBarBack();
    void speedAndTimeLeft_data();
    void speedAndTimeLeft();
    void theSpeedFollowsTheLastSeconds();
    void aLongFileShowsItsSpeed();
    void atMostTenUpdatesASecond();
    void theClockIsAskedAfterCopiesAndEveryFewFiles();
    void aCancelledRunKeepsItsBar();
    void timeLeftText_data();
    void timeLeftText();
};

void TestRunProgress::theBarCoversAllItems()
{
    ClockedRun run({10, 30});
    run.item(10);
    run.walk(10, 0, 100);
    QCOMPARE(run.figures().totalPercent, 25);
    QCOMPARE(run.figures().itemPercent, 100);
    run.item(30);
    run.walk(15, 0, 100);
    QCOMPARE(run.figures().totalPercent, 62);
    QCOMPARE(run.figures().itemPercent, 50);
    // An item that held more files than its remembered count: the bar reaches the end, never beyond.
    run.walk(40, 0, 100);
    QCOMPARE(run.figures().totalPercent, 100);
    QCOMPARE(run.figures().itemPercent, 100);
    run.progress.finish(true);
    QCOMPARE(run.progress.figures().totalPercent, 100);
}

void TestRunProgress::aCountLearnedLateNeverMovesTheBarBack()
{
    // The second item's count is known only when it starts: meanwhile it weighs as much as the known ones on
    // average (3).
    ClockedRun run({4, std::nullopt, 3, 2});
    run.item(std::nullopt); // the count made at the start is used
    run.walk(4, 0, 100);
    QCOMPARE(run.figures().totalPercent, 33); // 4 of 4 + 3 + 3 + 2
    run.item(20);                             // far more than guessed
    QCOMPARE(run.figures().totalPercent, 33);
    run.walk(2, 0, 100);
    QCOMPARE(run.figures().totalPercent, 33); // 6 of 29 would be 20
    run.walk(14, 0, 100);
    QCOMPARE(run.figures().totalPercent, 68); // 20 of 29
    // An item that was skipped (its source missing) walks nothing: the bar jumps on, never back.
    run.item(std::nullopt);
    QCOMPARE(run.figures().totalPercent, 80); // 20 of 20 + 3 + 2
    run.item(2);
    QCOMPARE(run.figures().totalPercent, 90);
    run.walk(2, 0, 100);
    QCOMPARE(run.figures().totalPercent, 100);

    // Nothing known in advance at all: no percentage is made up.
    ClockedRun unknown({std::nullopt, std::nullopt});
    QCOMPARE(unknown.figures().totalPercent, 0);
}

void TestRunProgress::speedAndTimeLeft_data()
{
    QTest::addColumn<qint64>("files");     // walked in the run
    QTest::addColumn<qint64>("bytesEach"); // copied per file
    QTest::addColumn<qint64>("msecs");     // the walk took
    QTest::addColumn<qint64>("expected");  // files of the run
    QTest::addColumn<double>("speed");     // bytes a second; -1: unknown
    QTest::addColumn<qint64>("left");      // seconds; -1: unknown

    QTest::newRow("too early to tell") << 20LL << 1000LL << 2000LL << 100LL << -1.0 << -1LL;
    QTest::newRow("steady copy") << 60LL << 100000LL << 6000LL << 100LL << 1000000.0 << 4LL;
    QTest::newRow("only unchanged files") << 400LL << 0LL << 4000LL << 1000LL << 0.0 << 6LL;
    QTest::newRow("all files walked") << 100LL << 10LL << 5000LL << 100LL << 200.0 << 0LL;
}

void TestRunProgress::speedAndTimeLeft()
{
    QFETCH(qint64, files);
    QFETCH(qint64, bytesEach);
    QFETCH(qint64, msecs);
    QFETCH(qint64, expected);
    QFETCH(double, speed);
    QFETCH(qint64, left);

    ClockedRun run({expected});
    run.item(expected);
    run.walk(files, bytesEach, msecs);
    const RunFigures figures = run.progress.figures();
    QCOMPARE(figures.bytesPerSecond.value_or(-1), speed);
    QCOMPARE(figures.secondsLeft.value_or(-1), left);
}

void TestRunProgress::theSpeedFollowsTheLastSeconds()
{
    ClockedRun run({1000});
    run.item(1000);
    run.walk(100, 1000000, 10000); // 10 MB/s for ten seconds
    run.walk(30, 20000, 6000);     // then 100 kB/s
    const RunFigures figures = run.progress.figures();
    QCOMPARE(figures.bytesPerSecond.value_or(-1), 100000.0);
    QCOMPARE(figures.secondsLeft.value_or(-1), 174LL); // 870 files at five a second, not at the run's eight
}

void TestRunProgress::aLongFileShowsItsSpeed()
{
    ClockedRun run({20});
    run.item(20);
    run.walk(10, 0, 1000);
    // One large file takes the next ten seconds: its bytes make the speed, the files of the whole run the time.
    for (int step = 1; step <= 100; ++step) {
        run.clock.set(run.clock.now().addMSecs(100));
        run.progress.copyProgress(step * 50000LL);
        run.progress.updateDue(run.clock.now());
    }
    const RunFigures figures = run.progress.figures();
    QCOMPARE(figures.bytesPerSecond.value_or(-1), 500000.0);
    QCOMPARE(figures.secondsLeft.value_or(-1), 11LL); // 10 files at 10 in 11 s
    // The finished file is not counted twice.
    run.progress.fileCopied(5000000);
    run.progress.fileWalked();
    QCOMPARE(run.figures().bytesCopied, 5000000);
}

void TestRunProgress::atMostTenUpdatesASecond()
{
    FakeClock clock;
    RunProgress progress;
    progress.start(clock.now(), {1000});
    int updates = 0;
    for (int ms = 0; ms < 1000; ++ms) { // a file every millisecond
        progress.fileWalked();
        updates += progress.updateDue(clock.now().addMSecs(ms)) ? 1 : 0;
    }
    QCOMPARE(updates, 10);
    QVERIFY(!progress.updateDue(clock.now().addMSecs(999)));
    QVERIFY(progress.updateDue(clock.now().addMSecs(1000)));
}

void TestRunProgress::theClockIsAskedAfterCopiesAndEveryFewFiles()
{
    FakeClock clock;
    RunProgress progress;
    progress.start(clock.now(), {1000});
    progress.nextItem(u"/quelle/"_s);
    QList<int> looks;
    for (int file = 1; file <= 200; ++file) {
        if (file == 10)
            progress.fileCopied(1);
        if (progress.fileWalked())
            looks << file;
    }
    QCOMPARE(looks, QList<int>({10, 74, 138}));
}

void TestRunProgress::aCancelledRunKeepsItsBar()
{
    ClockedRun run({100});
    run.item(100);
    run.walk(50, 1000, 5000);
    QVERIFY(run.figures().secondsLeft);
    run.progress.finish(false);
    const RunFigures figures = run.progress.figures();
    QCOMPARE(figures.totalPercent, 50);
    QVERIFY(!figures.secondsLeft);
    QVERIFY(!figures.bytesPerSecond);
    QVERIFY(!run.progress.updateDue(run.clock.now().addSecs(1)));
}

void TestRunProgress::timeLeftText_data()
{
    QTest::addColumn<QString>("language"); // empty: German
    QTest::addColumn<qint64>("seconds");   // -1: unknown
    QTest::addColumn<double>("speed");     // -1: unknown
    QTest::addColumn<QString>("text");

    const double mb = 1024.0 * 1024.0;
    QTest::newRow("nothing known") << QString() << -1LL << -1.0 << QString();
    QTest::newRow("speed alone") << QString() << -1LL << 1.5 * mb << u"1,5 MB/s"_s;
    QTest::newRow("seconds in fives") << QString() << 3LL << 1.5 * mb << u"Noch etwa 5 Sekunden – 1,5 MB/s"_s;
    QTest::newRow("nothing left") << QString() << 0LL << 0.0 << u"Noch etwa 5 Sekunden – 0 Byte/s"_s;
    QTest::newRow("one minute") << QString() << 89LL << 2048.0 << u"Noch etwa 1 Minute – 2 KB/s"_s;
    QTest::newRow("minutes") << QString() << 95LL << 42.5 * mb << u"Noch etwa 2 Minuten – 42,5 MB/s"_s;
    QTest::newRow("hours") << QString() << 7500LL << 42.5 * mb << u"Noch etwa 2 Std. 5 Min. – 42,5 MB/s"_s;
    QTest::newRow("English") << u"en.txt"_s << 180LL << 42.5 * mb << u"About 3 minutes left – 42,5 MB/s"_s;
    QTest::newRow("English hours") << u"en.txt"_s << 3600LL << 1.0 << u"About 1 h 0 min left – 1 Byte/s"_s;
}

void TestRunProgress::timeLeftText()
{
    QFETCH(QString, language);
    QFETCH(qint64, seconds);
    QFETCH(double, speed);
    QFETCH(QString, text);

    TestEnv env;
    if (!language.isEmpty())
        env.ctx->translator.setLanguage(language);
    RunFigures figures;
    if (seconds >= 0)
        figures.secondsLeft = seconds;
    if (speed >= 0)
        figures.bytesPerSecond = speed;
    QCOMPARE(::timeLeftText(*env.ctx, figures), text);
}

QTEST_GUILESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
