/*
 * Tests the expansion of bracketed variables in backup paths: date formats, numbered counters
 * stored in a variables.backupinfo file inside the destination folder, the generational rotation,
 * and input variables taken from the environment or asked through the UI. Every test gets a fresh
 * TestEnv from init, whose clock, context and UI stub drive expandDestinationVariables,
 * expandSourceVariables and expandDestinationDates. startRun re-arms the per-run flags before an
 * expansion, because a backup expansion clears incrementVariableCounter once it advances a counter
 * and sets freeUpSpace or generationalItem. Counter files are written before a run and read back
 * afterwards to check what the run stored.
 */
#include "OtherUser.h"
#include "TestEnv.h"
#include "engine/DateFormatVariable.h"
#include "engine/PathVariables.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Builds a local-time timestamp; the hour defaults to 10 so rows stay clear of midnight unless
// they ask for it, e.g. at(2024, 3, 5, 9, 7, 4) is 09:07:04 on Tuesday 5 March 2024.
QDateTime at(int year, int month, int day, int hour = 10, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}
} // namespace

class TestPathVariables : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dateFormat_data();
    void dateFormat();
    void weekDayFollowsLocaleFirstDay();

    void destination_data();
    void destination();

    void numberedGeneration_data();
    void numberedGeneration();
    void counterAdvancesOncePerRun();
    void counterOnlyAdvancesInBackupRuns();
    void counterFileInMissingFolderIsNotCreated();
    void counterFileIsNeverReadOrWrittenThroughAPlantedLink();

    void generational_data();
    void generational();
    void generationalCheckRunKeepsRotation();

    void inputVariableAsksOnceAndKeepsOtherBrackets();
    void inputVariableFromEnvironment();
    void inputCancelledCancelsRun();

    void datesOnlyExpansionCountsAsksAndWritesNothing();

private:
    // Rebuilt in init and released in cleanup, so no clock, context or UI state held by it carries
    // from one test to the next.
    std::unique_ptr<TestEnv> env;
    QString dest; // a destination folder ending with "/"
    // dest ends with "/", so plain concatenation puts the counter file directly inside the
    // destination folder.
    QString counterFile() const { return dest + u"variables.backupinfo"_s; }
    void writeCounter(const QByteArray& content) const;
    // Defaults to a backup run, the only mode in which counters advance and the counter file is
    // written.
    void startRun(RunMode runMode = RunMode::Backup);
};

void TestPathVariables::init()
{
    env = std::make_unique<TestEnv>();
    // The folder is created up front so writeCounter can place a stored counter in it before the
    // run.
    dest = env->path(u"dest/Backup/"_s);
    QDir().mkpath(dest);
    // An input variable found in the environment is used without asking, so a value left by
    // another test would hide the prompt.
    qunsetenv("QVTEST_TARGET");
}

void TestPathVariables::cleanup()
{
    // inputVariableAsksOnceAndKeepsOtherBrackets stores the entered value in the process
    // environment, which outlives the test.
    qunsetenv("QVTEST_TARGET");
    env.reset();
}

void TestPathVariables::writeCounter(const QByteArray& content) const
{
    QFile file(counterFile());
    // On failure QVERIFY returns from this helper only, and the test then fails at its own
    // comparisons.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestPathVariables::startRun(RunMode runMode)
{
    env->ctx->run.runMode = runMode;
    // Arms the counter for one advance; each cleared flag below must be set again by the expansion
    // for a test to see it true.
    env->ctx->run.incrementVariableCounter = true;
    env->ctx->run.freeUpSpace = false;
    env->ctx->run.generationalItem = false;
}

void TestPathVariables::dateFormat_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    const QDateTime tuesday = at(2024, 3, 5, 9, 7, 4);
    QTest::addRow("dd") << tuesday << u"dd"_s << u"05"_s;
    QTest::addRow("d") << tuesday << u"d"_s << u"5"_s;
    QTest::addRow("upper case") << tuesday << u"DD.MM.YYYY"_s << u"05.03.2024"_s;
    QTest::addRow("dddd") << tuesday << u"dddd"_s << u"Dienstag"_s;
    QTest::addRow("short names") << tuesday << u"ddd mmm"_s << u"Di Mär"_s;
    // With the German locale Monday is day 1, so Tuesday gives 2.
    QTest::addRow("w") << tuesday << u"w"_s << u"2"_s;
    QTest::addRow("w - dddd") << tuesday << u"w - dddd"_s << u"2 - Dienstag"_s;
    QTest::addRow("mmmm") << tuesday << u"mmmm"_s << u"März"_s;
    QTest::addRow("m") << tuesday << u"m"_s << u"3"_s;
    QTest::addRow("yy") << tuesday << u"yy"_s << u"24"_s;
    // Day of year: 31 in January, 29 in the leap February and 5 in March give 65.
    QTest::addRow("y is day of year") << tuesday << u"y"_s << u"65"_s;
    QTest::addRow("q") << tuesday << u"q"_s << u"1"_s;
    QTest::addRow("ww") << tuesday << u"ww"_s << u"10"_s;
    // The same letter m means minute once it follows an hour token, and month elsewhere.
    QTest::addRow("m after hh is minute") << tuesday << u"hh:mm"_s << u"09:07"_s;
    QTest::addRow("n and s") << tuesday << u"h-n-ss"_s << u"9-7-04"_s;
    // The slash becomes the locale's date separator, which is a dot in German.
    QTest::addRow("date separator") << tuesday << u"dd/mm/yyyy"_s << u"05.03.2024"_s;
    // Quoted text and a backslash-escaped letter are copied as literals.
    QTest::addRow("literals") << tuesday << u"\"Woche\" ww \\d"_s << u"Woche 10 d"_s;
    QTest::addRow("am/pm") << at(2024, 3, 5, 14, 0) << u"hh AM/PM"_s << u"02 PM"_s;

    // A -1 suffix steps the token's own unit back by one: on 31 March the previous month is
    // February, giving 02 even though February has no 31st.
    QTest::addRow("mm-1 at month end") << at(2024, 3, 31) << u"mm-1"_s << u"02"_s;
    QTest::addRow("mmmm-1 in January") << at(2024, 1, 15) << u"mmmm-1"_s << u"Dezember"_s;
    // For years the step is one day, so 5 March 2024 stays 2024 and only 1 January gives 2023.
    QTest::addRow("yyyy-1 moves one day") << at(2024, 3, 5) << u"yyyy-1"_s << u"2024"_s;
    QTest::addRow("yyyy-1 on new year") << at(2024, 1, 1) << u"yyyy-1"_s << u"2023"_s;
    QTest::addRow("dd-1 leap day") << at(2024, 3, 1) << u"dd-1"_s << u"29"_s;
    // Monday minus one day is Sunday, which is day 7 when Monday counts as 1.
    QTest::addRow("w-1 on Monday") << at(2024, 3, 4) << u"w-1"_s << u"7"_s;
    // 00:30 minus one hour crosses into the previous day, giving 23.
    QTest::addRow("hh-1 at midnight") << at(2024, 3, 5, 0, 30) << u"hh-1"_s << u"23"_s;
    QTest::addRow("nn-1") << at(2024, 3, 5, 10, 0, 30) << u"nn-1"_s << u"59"_s;
    QTest::addRow("ss-1") << at(2024, 3, 5, 10, 0, 0) << u"ss-1"_s << u"59"_s;
}

void TestPathVariables::dateFormat()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, content);
    QFETCH(QString, expected);
    // The German locale is passed explicitly so month and day names do not depend on the machine
    // running the test.
    QCOMPARE(DateFormatVariable::expand(content, now, QLocale(QLocale::German, QLocale::Germany)), expected);
}

void TestPathVariables::weekDayFollowsLocaleFirstDay()
{
    const QDateTime tuesday = at(2024, 3, 5);
    // The US locale starts the week on Sunday, so Tuesday is day 3 there.
    QCOMPARE(DateFormatVariable::format(tuesday, u"w dddd"_s, QLocale(QLocale::English, QLocale::UnitedStates)),
             u"3 Tuesday"_s);
    // The system locale of the tests is German: Monday first.
    QCOMPARE(DateFormatVariable::format(tuesday, u"w"_s, QLocale::system()), u"2"_s);
}

void TestPathVariables::destination_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("freeUp");

    // A freeup word in either position is dropped from the output and sets freeUpSpace; a bracket
    // before the first separator, a [Remote Backup] label and an unclosed bracket are left as
    // written.
    QTest::addRow("date folders") << u"/b/[yyyy]/[mm] - [mmmm]"_s << u"/b/2024/03 - März"_s << false;
    QTest::addRow("previous month") << u"/b/[mm-1] - [mmmm-1]"_s << u"/b/02 - Februar"_s << false;
    QTest::addRow("freeup word") << u"/b/[dd freeup]"_s << u"/b/15"_s << true;
    QTest::addRow("freeup first") << u"/b/[FreeUp dd]"_s << u"/b/15"_s << true;
    QTest::addRow("bracket before first separator stays") << u"[USB]/b/[dd]"_s << u"[USB]/b/15"_s << false;
    QTest::addRow("remote backup stays") << u"/b/[Remote Backup]/[dd]"_s << u"/b/[Remote Backup]/15"_s << false;
    QTest::addRow("backslashes") << u"[remote backup]\\b\\[dd]"_s << u"[remote backup]\\b\\15"_s << false;
    QTest::addRow("unclosed bracket") << u"/b/[dd"_s << u"/b/[dd"_s << false;
    QTest::addRow("no brackets") << u"/b/c/"_s << u"/b/c/"_s << false;
}

void TestPathVariables::destination()
{
    QFETCH(QString, destination);
    QFETCH(QString, expected);
    QFETCH(bool, freeUp);
    // Fixed on 15 March 2024, so [dd] gives 15 and [mm-1] gives 02.
    env->clock.set(at(2024, 3, 15));
    startRun();
    QCOMPARE(expandDestinationVariables(*env->ctx, destination), expected);
    QCOMPARE(env->ctx->run.freeUpSpace, freeUp);
    QVERIFY(!env->ctx->run.generationalItem);
}

void TestPathVariables::numberedGeneration_data()
{
    QTest::addColumn<QString>("bracket");
    QTest::addColumn<QByteArray>("stored"); // empty: no file
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("freeUp");

    // An empty stored value means no counter file exists; with [1-3] the run then writes 1.
    QTest::addRow("first run") << u"[1-3]"_s << QByteArray() << u"1"_s << QByteArray("1\n") << false;
    // A trailing CRLF is accepted: 2 advances to 3.
    QTest::addRow("next") << u"[1-3]"_s << QByteArray("2\r\n") << u"3"_s << QByteArray("3\n") << false;
    QTest::addRow("wraps") << u"[1-3]"_s << QByteArray("3") << u"1"_s << QByteArray("1\n") << false;
    // With step 2, 2 + 2 = 4 passes the end 3 and wraps to the start 1.
    QTest::addRow("step") << u"[1-3;2]"_s << QByteArray("2") << u"1"_s << QByteArray("1\n") << false;
    // Without a file [1-3] yields 1 but [3-5] yields its end 5; counting down from 1 by -1 also
    // falls below the start and takes the end.
    QTest::addRow("below start takes the end") << u"[3-5]"_s << QByteArray() << u"5"_s << QByteArray("5\n") << false;
    QTest::addRow("counting down") << u"[1-5;-1]"_s << QByteArray("1") << u"5"_s << QByteArray("5\n") << false;
    QTest::addRow("not a number") << u"[1-3]"_s << QByteArray("abc") << u"1"_s << QByteArray("1\n") << false;
    // An x or X end means no upper limit and also sets freeUpSpace: 41 advances to 42.
    QTest::addRow("unlimited") << u"[1-x]"_s << QByteArray("41") << u"42"_s << QByteArray("42\n") << true;
    QTest::addRow("unlimited from start") << u"[3-X]"_s << QByteArray() << u"3"_s << QByteArray("3\n") << true;
    // The /m suffix, in either case, restarts at the start when the stored month differs from the
    // current one (2 against March gives 1) and continues otherwise (4 to 5 in March).
    QTest::addRow("monthly same month") << u"[1-5/m]"_s << QByteArray("4\nmonth=3\n") << u"5"_s
                                        << QByteArray("5\nmonth=3\n") << false;
    QTest::addRow("monthly new month") << u"[1-5/M]"_s << QByteArray("4\nmonth=2\n") << u"1"_s
                                       << QByteArray("1\nmonth=3\n") << false;
    QTest::addRow("with freeup") << u"[1-3 freeup]"_s << QByteArray("1") << u"2"_s << QByteArray("2\n") << true;
}

void TestPathVariables::numberedGeneration()
{
    QFETCH(QString, bracket);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QFETCH(QByteArray, written);
    QFETCH(bool, freeUp);
    if (!stored.isEmpty())
        writeCounter(stored);
    env->clock.set(at(2024, 3, 15));
    startRun();

    QCOMPARE(expandDestinationVariables(*env->ctx, dest + bracket), dest + expected);
    QCOMPARE(TestEnv::readFile(counterFile()), written);
    QCOMPARE(env->ctx->run.freeUpSpace, freeUp);
    // A backup expansion that advanced the counter clears the flag so later items of the same run
    // reuse the number.
    QVERIFY(!env->ctx->run.incrementVariableCounter);
}

void TestPathVariables::counterAdvancesOncePerRun()
{
    QStringList seen;
    for (int run = 0; run < 4; ++run) {
        startRun();
        // Without startRun in between, the second item must not advance the counter again.
        const QString first = expandDestinationVariables(*env->ctx, dest + u"[1-3]/a"_s);
        const QString second = expandDestinationVariables(*env->ctx, dest + u"[1-3]/b"_s);
        QCOMPARE(second.chopped(1), first.chopped(1)); // two items of one run share the generation
        // Drops the destination prefix and the "/a" tail, leaving just the generation number.
        seen << first.sliced(dest.size()).chopped(2);
    }
    // Starting with no file, four runs give 1, 2, 3 and then wrap to 1.
    QCOMPARE(seen, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"1"_s}));
}

void TestPathVariables::counterOnlyAdvancesInBackupRuns()
{
    writeCounter("2\n");
    for (RunMode mode : {RunMode::FullCheck, RunMode::QuickCheck, RunMode::SpaceCalculation}) {
        startRun(mode);
        // Check and space-calculation runs read the stored 2 without advancing it, keep the flag
        // set and leave the file as it was.
        QCOMPARE(expandDestinationVariables(*env->ctx, dest + u"[1-3]"_s), dest + u"2"_s);
        QVERIFY(env->ctx->run.incrementVariableCounter);
    }
    QCOMPARE(TestEnv::readFile(counterFile()), QByteArray("2\n"));
}

void TestPathVariables::counterFileInMissingFolderIsNotCreated()
{
    // An unplugged medium: the folder must not be made by the variables.
    env->ctx->media = MediaPlaces({{env->path(u"media"_s), 1}}, {});
    const QString missing = env->path(u"media/stick/Backup/"_s);
    startRun();
    // The rotation starts at 1 while no file is written and no folder is made.
    QCOMPARE(expandDestinationVariables(*env->ctx, missing + u"[1-3]"_s), missing + u"1"_s);
    QVERIFY(!QFileInfo::exists(env->path(u"media/stick"_s)));
    // A relative folder is never taken from the working folder.
    startRun();
    QCOMPARE(expandDestinationVariables(*env->ctx, u"[1-3]"_s), u"1"_s);
    QVERIFY(!QFileInfo::exists(u"variables.backupinfo"_s));
}

void TestPathVariables::counterFileIsNeverReadOrWrittenThroughAPlantedLink()
{
    if (const QString reason = OtherUser::unavailableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    // A destination that other users may write to (not sticky, so the kernel's protection of links in shared
    // folders does not apply), and a file of root's elsewhere.
    QVERIFY(::chmod(QFile::encodeName(env->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(env->path(u"dest"_s)).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(dest).constData(), 0777) == 0);
    const QString victim = env->writeFile(u"victim"_s, "7\nroot's own\n");
    const QByteArray link = QFile::encodeName(counterFile());
    const QByteArray target = QFile::encodeName(victim);
    // The link is created as the other user; the lambda returns errno so a failure shows its cause
    // in the comparison.
    QCOMPARE(OtherUser::run([&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : errno; }), 0);
    struct stat planted {};
    // Confirms the link belongs to the other user and not to the test's own user.
    QVERIFY(::lstat(link.constData(), &planted) == 0 && S_ISLNK(planted.st_mode) && planted.st_uid == OtherUser::Id);

    startRun();
    // The link's target is not read as the counter: the rotation starts from the beginning.
    QCOMPARE(expandDestinationVariables(*env->ctx, dest + u"[1-3]"_s), dest + u"1"_s);
    // The link's target keeps its content, so nothing was written through the link.
    QCOMPARE(TestEnv::readFile(victim), QByteArray("7\nroot's own\n"));
    struct stat counter {};
    QVERIFY(::lstat(link.constData(), &counter) == 0);
    // The counter path now holds a regular file in place of the link, with the new value 1.
    QVERIFY(S_ISREG(counter.st_mode));
    QCOMPARE(TestEnv::readFile(counterFile()), QByteArray("1\n"));
}

void TestPathVariables::generational_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected"); // below the folder of the bracket
    QTest::addColumn<QByteArray>("written");

    // On a day other than Friday the weekday folder is used and the stored Friday count is kept.
    QTest::addRow("Tuesday") << at(2024, 3, 12) << QByteArray("0\nmonth=3\n") << u"2 - Dienstag"_s
                             << QByteArray("0\nmonth=3\n");
    // Each Friday raises the count and names the folder by it: 0 becomes 1 on 8 March.
    QTest::addRow("first Friday") << at(2024, 3, 8) << QByteArray("0\nmonth=3\n") << u"5 - Freitag Nr. 1"_s
                                  << QByteArray("1\nmonth=3\n");
    QTest::addRow("third Friday") << at(2024, 3, 22) << QByteArray("2\nmonth=3\n") << u"5 - Freitag Nr. 3"_s
                                  << QByteArray("3\nmonth=3\n");
    // The first run in a new month returns the previous month's folder below Monatssicherungen and
    // resets the count to 0 for the new month.
    QTest::addRow("first run of May") << at(2024, 5, 2) << QByteArray("3\nmonth=4\n")
                                      << u"Monatssicherungen/04 - April"_s << QByteArray("0\nmonth=5\n");
    QTest::addRow("first run of January") << at(2025, 1, 3) << QByteArray("4\nmonth=12\n")
                                          << u"Monatssicherungen/12 - Dezember"_s << QByteArray("0\nmonth=1\n");
    // With no file the run counts as the first of a new month, so 31 March gives February.
    QTest::addRow("first run ever") << at(2024, 3, 31) << QByteArray() << u"Monatssicherungen/02 - Februar"_s
                                    << QByteArray("0\nmonth=3\n");
}

void TestPathVariables::generational()
{
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QFETCH(QByteArray, written);
    if (!stored.isEmpty())
        writeCounter(stored);
    env->clock.set(now);
    startRun();

    QCOMPARE(expandDestinationVariables(*env->ctx, dest + u"[generationalbackup]"_s), dest + expected);
    // The generational bracket marks the item, whatever folder it yields.
    QVERIFY(env->ctx->run.generationalItem);
    QCOMPARE(TestEnv::readFile(counterFile()), written);
}

void TestPathVariables::generationalCheckRunKeepsRotation()
{
    writeCounter("3\nmonth=4\n");
    env->clock.set(at(2024, 5, 2));
    startRun(RunMode::FullCheck);
    // A check run returns the same monthly folder as a backup would but leaves the stored count
    // and month untouched.
    QCOMPARE(expandDestinationVariables(*env->ctx, dest + u"[generationalbackup]"_s),
             dest + u"Monatssicherungen/04 - April"_s);
    QCOMPARE(TestEnv::readFile(counterFile()), QByteArray("3\nmonth=4\n"));
    // The backup run later that day still makes the monthly folder.
    startRun(RunMode::Backup);
    // Because the check wrote nothing, the later backup still sees April as the stored month and
    // makes the monthly folder.
    QCOMPARE(expandDestinationVariables(*env->ctx, dest + u"[generationalbackup]"_s),
             dest + u"Monatssicherungen/04 - April"_s);
    QCOMPARE(TestEnv::readFile(counterFile()), QByteArray("0\nmonth=5\n"));
}

void TestPathVariables::inputVariableAsksOnceAndKeepsOtherBrackets()
{
    env->ui.queueInput(u"Kunde A"_s);
    // Source expansion replaces only the input bracket; the date bracket [dd] stays literal.
    QCOMPARE(expandSourceVariables(*env->ctx, u"/src/[dd]/[Input QVTEST_TARGET]/x"_s), u"/src/[dd]/Kunde A/x"_s);
    QCOMPARE(env->ui.prompts, QStringList{u"Geben Sie einen Wert ein für QVTEST_TARGET"_s});
    // The answer is stored in the process environment, which is how later items find it.
    QCOMPARE(qEnvironmentVariable("QVTEST_TARGET"), u"Kunde A"_s);

    // A later item (destination this time) takes the stored value without asking.
    startRun();
    // The lowercase keyword works too, and the stored value is used without a second prompt.
    QCOMPARE(expandDestinationVariables(*env->ctx, u"/dst/[input QVTEST_TARGET]"_s), u"/dst/Kunde A"_s);
    QCOMPARE(env->ui.prompts.size(), 1);
    QVERIFY(!env->ctx->run.cancelRequested);
}

void TestPathVariables::inputVariableFromEnvironment()
{
    qputenv("QVTEST_TARGET", "vorhanden");
    // A value already in the environment is taken directly and nothing is asked.
    QCOMPARE(expandSourceVariables(*env->ctx, u"/src/[input QVTEST_TARGET]"_s), u"/src/vorhanden"_s);
    QVERIFY(env->ui.prompts.isEmpty());
}

void TestPathVariables::inputCancelledCancelsRun()
{
    // An empty answer stands for a cancelled prompt.
    env->ui.queueInput(std::nullopt);
    expandSourceVariables(*env->ctx, u"/src/[input QVTEST_TARGET]"_s);
    QVERIFY(env->ctx->run.cancelRequested);
    // After cancelling, the variable stays unset, so a later item would ask again.
    QVERIFY(qgetenv("QVTEST_TARGET").isNull());
}

// Checking a destination where it is entered expands its dates for today and leaves the rest alone.
void TestPathVariables::datesOnlyExpansionCountsAsksAndWritesNothing()
{
    writeCounter("2\n");
    env->clock.set(at(2024, 3, 15));
    startRun();
    // Only the date tokens are expanded; the freeup word is dropped from the date bracket, while
    // counter, input and generational brackets remain literal.
    QCOMPARE(
        expandDestinationDates(*env->ctx, dest + u"[1-3]/[dddd freeup]/[input QVTEST_TARGET]/[generationalbackup]"_s),
        dest + u"[1-3]/Freitag/[input QVTEST_TARGET]/[generationalbackup]"_s);
    QCOMPARE(TestEnv::readFile(counterFile()), QByteArray("2\n"));
    QVERIFY(env->ui.prompts.isEmpty());
    // None of the run flags change: freeup and generational stay unset and the counter stays
    // armed.
    QVERIFY(!env->ctx->run.freeUpSpace && !env->ctx->run.generationalItem);
    QVERIFY(env->ctx->run.incrementVariableCounter);
}

// Provides main with a core application only, since the tests need no GUI; the moc include below
// is required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPathVariables)
#include "tst_pathvariables.moc"
