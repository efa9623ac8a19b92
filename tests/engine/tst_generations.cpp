#include "RunFixture.h"
#include "TestEnv.h"
#include "engine/DateFormatVariable.h"
#include "engine/GenerationFreeUp.h"
#include "engine/PathVariables.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace runfixture;

namespace {
QStringList foldersIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// Generation folders: which names a destination's variables can give, the free-up that deletes only those,
// and numbered rotations that advance once per run and destination.
class TestGenerations : public QObject {
    Q_OBJECT

private slots:
    void folderNames_data();
    void folderNames();
    void dayNamesFollowTheLocale();

    void freeUpDeletesOnlyGenerations();
    void freeUpDeletesTheGenerationBackedUpLongestAgo_data();
    void freeUpDeletesTheGenerationBackedUpLongestAgo();

    void everyRotationOfAJobAdvancesOncePerRun();
    void firstRunOfARotationKeepsItsCounter();
    void counterThatCannotBeWrittenIsAnError();
};

void TestGenerations::folderNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("produced");
    // The tests run with a German locale.
    QTest::addRow("weekday") << u"[dddd freeup]"_s << u"Montag"_s << true;
    QTest::addRow("user folder beside weekdays") << u"[dddd freeup]"_s << u"Fotos"_s << false;
    QTest::addRow("weekday of another language") << u"[dddd]"_s << u"Monday"_s << false;
    QTest::addRow("weekday with a suffix") << u"[dddd]"_s << u"Montag alt"_s << false;
    QTest::addRow("short weekday") << u"[ddd]"_s << u"Mo"_s << true;
    QTest::addRow("month name") << u"[mmmm]"_s << u"März"_s << true;
    QTest::addRow("month name is no weekday") << u"[dddd]"_s << u"März"_s << false;
    QTest::addRow("previous month") << u"[mm-1] - [mmmm-1]"_s << u"02 - Februar"_s << true;
    QTest::addRow("month number and name disagree") << u"[mm-1] - [mmmm-1]"_s << u"03 - Februar"_s << false;
    QTest::addRow("date") << u"[yyyy-mm-dd]"_s << u"2024-03-05"_s << true;
    QTest::addRow("impossible date") << u"[yyyy-mm-dd]"_s << u"2024-13-45"_s << false;
    QTest::addRow("date without its zeros") << u"[yyyy-mm-dd]"_s << u"2024-3-5"_s << false;
    QTest::addRow("leap day") << u"[dd.mm.yyyy]"_s << u"29.02.2024"_s << true;
    QTest::addRow("no leap day") << u"[dd.mm.yyyy]"_s << u"29.02.2023"_s << false;
    QTest::addRow("time") << u"[yyyy-mm-dd hh-nn]"_s << u"2024-03-05 23-59"_s << true;
    QTest::addRow("impossible time") << u"[yyyy-mm-dd hh-nn]"_s << u"2024-03-05 24-00"_s << false;
    QTest::addRow("week day number and name") << u"[w] - [dddd]"_s << u"1 - Montag"_s << true;
    QTest::addRow("week day number of another day") << u"[w] - [dddd]"_s << u"3 - Montag"_s << false;
    QTest::addRow("generational Friday of another day")
        << u"[generationalbackup]"_s << u"2 - Dienstag Nr. 1"_s << false;
    QTest::addRow("literal text around") << u"Backup-[dddd]"_s << u"Backup-Dienstag"_s << true;
    QTest::addRow("literal text missing") << u"Backup-[dddd]"_s << u"Dienstag"_s << false;
    QTest::addRow("other literal text") << u"Backup-[dddd]"_s << u"Backup-Fotos"_s << false;
    QTest::addRow("counter in range") << u"[1-3]"_s << u"3"_s << true;
    QTest::addRow("counter above range") << u"[1-3]"_s << u"4"_s << false;
    QTest::addRow("counter below range") << u"[1-3]"_s << u"0"_s << false;
    QTest::addRow("counter with a leading zero") << u"[1-3]"_s << u"03"_s << false;
    QTest::addRow("counter with text") << u"Nr. [1-3 freeup]"_s << u"Nr. 2"_s << true;
    QTest::addRow("unlimited counter") << u"[2-x]"_s << u"117"_s << true;
    QTest::addRow("unlimited counter below its start") << u"[2-x]"_s << u"1"_s << false;
    QTest::addRow("monthly counter") << u"[1-5/m]"_s << u"5"_s << true;
    QTest::addRow("generational day") << u"[generationalbackup]"_s << u"2 - Dienstag"_s << true;
    QTest::addRow("generational Friday") << u"[generationalbackup]"_s << u"5 - Freitag Nr. 4"_s << true;
    QTest::addRow("generational months folder") << u"[generationalbackup]"_s << u"Monatssicherungen"_s << false;
    QTest::addRow("input variable's value") << u"[input QVTEST_GEN]"_s << u"Laptop"_s << true;
    QTest::addRow("input variable, other name") << u"[input QVTEST_GEN]"_s << u"Fotos"_s << false;
    QTest::addRow("empty name") << u"[dddd]"_s << QString() << false;
}

void TestGenerations::folderNames()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, produced);
    TestEnv env;
    qputenv("QVTEST_GEN", "Laptop");
    QCOMPARE(folderNameCanBeProduced(*env.ctx, pattern, name), produced);
    qunsetenv("QVTEST_GEN");
}

void TestGenerations::dayNamesFollowTheLocale()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVERIFY(DateFormatVariable::canProduce(u"dddd"_s, u"Montag"_s, german));
    QVERIFY(!DateFormatVariable::canProduce(u"dddd"_s, u"Monday"_s, german));
    QVERIFY(DateFormatVariable::canProduce(u"dddd"_s, u"Monday"_s, english));
    QVERIFY(!DateFormatVariable::canProduce(u"dddd"_s, u"Montag"_s, english));
    QVERIFY(DateFormatVariable::canProduce(u"mmmm"_s, u"December"_s, english));
    // The English week starts on Sunday: Monday is its second day.
    QVERIFY(DateFormatVariable::canProduce(u"w dddd"_s, u"2 Monday"_s, english));
    QVERIFY(!DateFormatVariable::canProduce(u"w dddd"_s, u"1 Monday"_s, english));
}

// A stick with weekday generations and the user's own folders: a full disk deletes the oldest real
// generation each time, never "Fotos", a link, or the folder being written, and then answers false.
void TestGenerations::freeUpDeletesOnlyGenerations()
{
    TestEnv env;
    const QString stick = env.path(u"STICK"_s);
    const QDateTime first(QDate(2024, 3, 1), QTime(22, 0));
    const QStringList folders = {u"Fotos"_s, u"Montag"_s, u"Backup-Dienstag"_s, u"Dienstag"_s, u"Mittwoch"_s};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        env.writeFile(u"STICK/"_s + folders[i] + u"/a.txt"_s, "x");
        setModified(stick + u'/' + folders[i], first.addDays(i));
    }
    env.writeFile(u"elsewhere/Donnerstag/keep.txt"_s, "x");
    QVERIFY(QFile::link(env.path(u"elsewhere/Donnerstag"_s), stick + u"/Donnerstag"_s));

    const auto freeUp = [&] {
        return mayFreeUpByDeletingFolders(*env.ctx, stick + u"/[dddd freeup]/"_s, stick + u"/Mittwoch/"_s,
                                          [](const QString& folder) { return QDir(folder).removeRecursively(); });
    };
    QVERIFY(freeUp());
    QCOMPARE(foldersIn(stick),
             (QStringList{u"Backup-Dienstag"_s, u"Dienstag"_s, u"Donnerstag"_s, u"Fotos"_s, u"Mittwoch"_s}));
    QCOMPARE(env.ui.statusTexts.last(), u"Lösche Verzeichnis auf dem Zieldatenträger: Montag"_s);
    QVERIFY(freeUp());
    QVERIFY(!freeUp()); // only the folder being written is left
    QCOMPARE(foldersIn(stick), (QStringList{u"Backup-Dienstag"_s, u"Donnerstag"_s, u"Fotos"_s, u"Mittwoch"_s}));
    QCOMPARE(TestEnv::readFile(stick + u"/Fotos/a.txt"_s), "x"_ba);
    QCOMPARE(TestEnv::readFile(env.path(u"elsewhere/Donnerstag/keep.txt"_s)), "x"_ba);
}

void TestGenerations::freeUpDeletesTheGenerationBackedUpLongestAgo_data()
{
    QTest::addColumn<QString>("below"); // the destination's path below its generation folder
    QTest::addRow("the generation is the destination") << QString();
    QTest::addRow("the destination lies in the generation") << u"/Daten"_s;
}

// Weekday generations written on a Tuesday, the Wednesday after and the next Tuesday: on the Thursday the disk
// runs full, and the Wednesday's generation goes, not the Tuesday's that was made first and written last.
void TestGenerations::freeUpDeletesTheGenerationBackedUpLongestAgo()
{
    QFETCH(QString, below);
    Fixture f;
    const QString entered = f.dst + u"[dddd freeup]"_s + below;
    f.addItem(f.src, entered);
    const QDateTime tuesday(QDate(2024, 3, 12), QTime(22, 0));
    for (const QDateTime& when : {tuesday, tuesday.addDays(1), tuesday.addDays(7)}) {
        f.env.clock.set(when);
        QCOMPARE(f.run(), 0);
    }
    QCOMPARE(foldersIn(f.dst), (QStringList{u"Dienstag"_s, u"Mittwoch"_s}));

    f.env.clock.set(tuesday.addDays(9));
    QVERIFY(mayFreeUpByDeletingFolders(f.ctx(), entered, f.dst + u"Donnerstag"_s + below + u'/',
                                       [](const QString& folder) { return QDir(folder).removeRecursively(); }));
    QCOMPARE(foldersIn(f.dst), QStringList{u"Dienstag"_s});
    QCOMPARE(TestEnv::readFile(f.dst + u"Dienstag"_s + below + u"/ROOT$"_s + f.src + u"a.txt"_s), "Alpha"_ba);
    // The generation, and the destination in it, carry the time of their last backup.
    QCOMPARE(QFileInfo(f.dst + u"Dienstag"_s).lastModified(), tuesday.addDays(7));
    QCOMPARE(QFileInfo(f.dst + u"Dienstag"_s + below).lastModified(), tuesday.addDays(7));
}

// Two rotations of one job each advance once per run and keep their counter files; two items into the
// same rotation share its generation.
void TestGenerations::everyRotationOfAJobAdvancesOncePerRun()
{
    Fixture f;
    const QString rotationA = f.dst + u"dA/"_s;
    const QString rotationB = f.dst + u"dB/"_s;
    const QString shared = f.dst + u"dS/"_s;
    for (const QString& rotation : {rotationA, rotationB, shared})
        QVERIFY(QDir().mkpath(rotation));
    f.addItem(f.src, rotationA + u"[1-3]"_s);
    f.addItem(f.src, rotationB + u"[1-3]"_s);
    f.addItem(f.src + u"Docs/"_s, shared + u"[1-3]"_s);
    f.addItem(f.src + u"a.txt"_s, shared + u"[1-3]"_s, false);

    for (int run = 1; run <= 4; ++run) {
        QCOMPARE(f.run(), 0);
        const QString number = QString::number((run - 1) % 3 + 1);
        for (const QString& rotation : {rotationA, rotationB, shared}) {
            QCOMPARE(TestEnv::readFile(rotation + u"variables.backupinfo"_s), (number + u'\n').toUtf8());
            QCOMPARE(foldersIn(rotation).size(), std::min(run, 3));
        }
        QVERIFY(QFile::exists(f.dst + u"dB/"_s + number + u"/ROOT$"_s + f.src + u"a.txt"_s));
        QVERIFY(QFile::exists(shared + number + u"/ROOT$"_s + f.src + u"a.txt"_s));
        QVERIFY(QFile::exists(shared + number + u"/ROOT$"_s + f.src + u"Docs/b.txt"_s));
    }
    QCOMPARE(foldersIn(rotationB), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(foldersIn(shared), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

// A rotation whose folder does not exist yet: its first run makes the folder and keeps its counter there, so
// that the second run writes the next generation.
void TestGenerations::firstRunOfARotationKeepsItsCounter()
{
    Fixture f;
    const QString rotation = f.dst + u"Stick/Rotation/"_s;
    f.addItem(f.src, rotation + u"[1-3]"_s);
    for (int run = 1; run <= 2; ++run) {
        QCOMPARE(f.run(), 0);
        QCOMPARE(TestEnv::readFile(rotation + u"variables.backupinfo"_s), QByteArray::number(run) + '\n');
    }
    QCOMPARE(foldersIn(rotation), (QStringList{u"1"_s, u"2"_s}));
    QVERIFY(QFile::exists(rotation + u"2/ROOT$"_s + f.src + u"a.txt"_s));
}

// A counter file that cannot be replaced (a folder stands at its name): the run still backs up, but ends with
// an error that names the counter, since the next run would take the same generation again.
void TestGenerations::counterThatCannotBeWrittenIsAnError()
{
    Fixture f;
    const QString rotation = f.dst + u"Rotation/"_s;
    QVERIFY(QDir().mkpath(rotation + u"variables.backupinfo"_s));
    f.addItem(f.src, rotation + u"[1-3]"_s);
    QCOMPARE(f.run(), 1);
    const QStringList problems = f.problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().startsWith(u"Der Zähler der Generationen konnte nicht gespeichert werden: "_s + rotation +
                                         u"variables.backupinfo\r\n"_s),
             qPrintable(problems.first()));
    QVERIFY2(f.endMessage().startsWith(u"Das Backup"_s) && f.endMessage().contains(u"mit Fehlern beendet"_s),
             qPrintable(f.endMessage()));
    QVERIFY(QFile::exists(rotation + u"1/ROOT$"_s + f.src + u"a.txt"_s));
}

QTEST_GUILESS_MAIN(TestGenerations)
#include "tst_generations.moc"
