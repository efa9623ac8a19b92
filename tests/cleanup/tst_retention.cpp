// The rules that choose which historized copies a clean-up removes, and the walk that applies them to a folder.
#include "TestEnv.h"
#include "cleanup/PrunePlan.h"
#include "cleanup/RetentionRule.h"
#include "platform/ConfinedFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QDateTime at(const QString& text)
{
    // Parses the text as local wall-clock time, which main pins to Berlin time through TZ; text
    // that does not fit the pattern gives an invalid QDateTime.
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm"_s);
}

void setModified(const QString& path, const QDateTime& when)
{
    // The first entry sets the access time and the second the modification time, both to the given
    // whole second; AT_SYMLINK_NOFOLLOW changes a link itself rather than what it points at.
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Lists every file under the folder, sub-folders included, as sorted paths relative to it, so the
// comparisons do not depend on the order in which the directory hands out its entries.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Links to folders are neither entered nor listed, since QDirIterator follows links only when
    // asked to; a link to a file counts as a file and is listed.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}
} // namespace

// Checks the age limits one by one against fixed times, then a whole plan-and-remove walk over a
// prepared folder, and then a removal that meets a changed folder and a stop request.
class TestRetention : public QObject {
    Q_OBJECT

private slots:
    // TZ=Europe/Berlin (set in main): the clocks went forward on 31 March 2024 and back on 27 October 2024.
    void ageLimit_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("modified");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("passed");
        // Day limits count the local midnights between the copy's time and now, and pass only when
        // there are more midnights than the limit has days: one midnight leaves d1 unpassed and
        // two pass it.
        QTest::newRow("d1 one midnight") << u"d1"_s << u"2024-03-14 23:59"_s << u"2024-03-15 00:01"_s << false;
        QTest::newRow("d1 two midnights") << u"d1"_s << u"2024-03-14 23:59"_s << u"2024-03-16 00:01"_s << true;
        // Almost 48 hours pass but only the midnight of 15 March lies between, so elapsed time
        // alone does not decide.
        QTest::newRow("d1 nearly two days, one midnight")
            << u"d1"_s << u"2024-03-14 00:01"_s << u"2024-03-15 23:59"_s << false;
        // Local midnights, not UTC ones: 00:30 in Berlin is still the day before in UTC.
        QTest::newRow("d1 local dates") << u"d1"_s << u"2024-03-15 00:30"_s << u"2024-03-16 23:00"_s << false;
        // Across the spring change only 46 h 40 min pass, but two midnights.
        QTest::newRow("d1 spring change") << u"d1"_s << u"2024-03-30 00:30"_s << u"2024-04-01 00:10"_s << true;
        // The midnights of 27, 28 and 29 October lie between, three against d2's two, even though
        // 27 October lasts 25 hours.
        QTest::newRow("d2 autumn change") << u"d2"_s << u"2024-10-26 23:30"_s << u"2024-10-29 00:10"_s << true;
        // The midnights of 2, 3 and 4 March are exactly as many as d3 has days, so the limit is
        // not yet passed.
        QTest::newRow("d3 three midnights") << u"d3"_s << u"2024-03-01 12:00"_s << u"2024-03-04 23:00"_s << false;
        // A week counts as seven days, so w1 needs an eighth midnight, which is reached exactly at
        // 00:00 on 9 March.
        QTest::newRow("w1 seven midnights") << u"w1"_s << u"2024-03-01 12:00"_s << u"2024-03-08 23:59"_s << false;
        QTest::newRow("w1 eight midnights") << u"w1"_s << u"2024-03-01 12:00"_s << u"2024-03-09 00:00"_s << true;
        QTest::newRow("w2 fifteen midnights") << u"w2"_s << u"2024-03-01 12:00"_s << u"2024-03-16 00:00"_s << true;
        // A month from 31 January is not reached anywhere in February, not even at 23:59 on its
        // last day, 29 February 2024; it is first passed on 1 March.
        QTest::newRow("m1 31 Jan to 28 Feb") << u"m1"_s << u"2024-01-31 10:00"_s << u"2024-02-28 10:00"_s << false;
        QTest::newRow("m1 31 Jan to 29 Feb") << u"m1"_s << u"2024-01-31 10:00"_s << u"2024-02-29 23:59"_s << false;
        QTest::newRow("m1 31 Jan to 1 Mar") << u"m1"_s << u"2024-01-31 10:00"_s << u"2024-03-01 10:00"_s << true;
        // On the day the month ends, the time of day decides: one minute short is not passed, and
        // the same minute is.
        QTest::newRow("m1 time of day not reached")
            << u"m1"_s << u"2024-02-15 10:00"_s << u"2024-03-15 09:59"_s << false;
        QTest::newRow("m1 time of day reached") << u"m1"_s << u"2024-02-15 10:00"_s << u"2024-03-15 10:00"_s << true;
        // The spring change makes this span an hour shorter than a month in elapsed time, yet the
        // local date and time of day have reached it.
        QTest::newRow("m1 across the spring change")
            << u"m1"_s << u"2024-03-15 01:30"_s << u"2024-04-15 01:30"_s << true;
        // 2024 is a leap year, so 1 March 2023 to 29 February 2024 is 365 days and still falls
        // short of twelve months.
        QTest::newRow("m12 a year less a day") << u"m12"_s << u"2023-03-01 08:00"_s << u"2024-02-29 08:00"_s << false;
        QTest::newRow("m12 a year") << u"m12"_s << u"2023-03-01 08:00"_s << u"2024-03-01 08:00"_s << true;
        QTest::newRow("m2 over a year end") << u"m2"_s << u"2023-11-30 08:00"_s << u"2024-01-30 08:00"_s << true;
        // A copy dated after now is never passed.
        QTest::newRow("m1 copy newer than now") << u"m1"_s << u"2024-05-01 08:00"_s << u"2024-03-01 08:00"_s << false;
    }

    void ageLimit()
    {
        QFETCH(QString, key);
        QFETCH(QString, modified);
        QFETCH(QString, now);
        QFETCH(bool, passed);
        // fromKey gives an empty optional for a key it refuses, and key() must return exactly the
        // text it was read from.
        const std::optional<AgeLimit> limit = AgeLimit::fromKey(key);
        QVERIFY(limit);
        QCOMPARE(limit->key(), key);
        QCOMPARE(limit->isPassed(at(modified), at(now)), passed);
    }

    void onlyTheOfferedKeysRead()
    {
        for (const QString& key : {u"d1"_s, u"d3"_s, u"w1"_s, u"w2"_s, u"m1"_s, u"m12"_s})
            QVERIFY2(AgeLimit::fromKey(key), qPrintable(key));
        // Refused are the empty key, a letter without a count, zero, d4, w3 and m13 (past the
        // largest counts accepted for their letters), a leading zero, an unknown letter, a sign
        // and a blank.
        for (const QString& key :
             {u""_s, u"d"_s, u"d0"_s, u"d4"_s, u"w3"_s, u"m13"_s, u"m01"_s, u"x1"_s, u"d-1"_s, u"m 1"_s})
            QVERIFY2(!AgeLimit::fromKey(key), qPrintable(key));
    }

    // A backup folder with the current copies, their versions (the stamps in the names deliberately disagree with
    // the copies' times: the times decide), a name with "_" that is no version, a sub-folder, and links planted
    // in it that point at a folder and a file outside with version-like names.
    void walkChoosesTheCopies_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("ageKey");
        QTest::addColumn<int>("keepLast");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("removed");
        // Against now, 6 March 2024 12:00, this name's stamp says March but its time says January,
        // so every rule must treat it as a.txt's oldest version.
        const QString jan = u"a_03.03.2024 10-00-00.txt"_s; // changed 1 Jan
        const QString feb = u"a_02.02.2024 10-00-00.txt"_s; // changed 1 Feb
        const QString mar = u"a_01.01.2024 10-00-00.txt"_s; // changed 1 Mar
        const QString sub = u"Sub/c_2024-03-05.dat"_s;      // changed 5 Mar
        using M = RetentionRule::Mode;
        // Every version goes, including Sub's; the lists are compared in order, so they follow the
        // plan's own order, with the top folder's versions before Sub's.
        QTest::newRow("all history") << int(M::AllHistory) << QString() << 0 << true << QStringList{mar, feb, jan, sub};
        QTest::newRow("all history, sub-folders left out")
            << int(M::AllHistory) << QString() << 0 << false << QStringList{mar, feb, jan};
        // Three days back from 6 March 12:00: the 1 March copy has five midnights behind it and
        // goes, while the 5 March copy in Sub has only one and stays.
        QTest::newRow("older than 3 days") << int(M::OlderThan) << u"d3"_s << 0 << true << QStringList{mar, feb, jan};
        // 1 February plus a month is 1 March, which 6 March has passed; 1 March plus a month is
        // not yet reached, so mar stays.
        QTest::newRow("older than 1 month") << int(M::OlderThan) << u"m1"_s << 0 << true << QStringList{feb, jan};
        // Versions are kept per current file and by their times, not their stamps: of a.txt's
        // three the newest by time (mar) stays, and c.dat's single version in Sub stays too.
        QTest::newRow("keep the last one") << int(M::KeepLast) << QString() << 1 << true << QStringList{feb, jan};
        QTest::newRow("keep the last two") << int(M::KeepLast) << QString() << 2 << true << QStringList{jan};
        // Keeping five when there are three versions removes nothing.
        QTest::newRow("keep more than there are") << int(M::KeepLast) << QString() << 5 << true << QStringList{};
    }

    void walkChoosesTheCopies()
    {
        QFETCH(int, mode);
        QFETCH(QString, ageKey);
        QFETCH(int, keepLast);
        QFETCH(bool, subfolders);
        QFETCH(QStringList, removed);

        TestEnv env;
        const QString backup = env.path(u"backup"_s);
        // b_final.txt has a "_" but no date after it, and must never be taken for a version.
        const QStringList current{u"a.txt"_s, u"b_final.txt"_s, u"Sub/c.dat"_s};
        for (const QString& name : current)
            env.writeFile(u"backup/"_s + name, "current");
        const std::pair<QString, QDateTime> versions[] = {
            {u"a_03.03.2024 10-00-00.txt"_s, at(u"2024-01-01 10:00"_s)},
            {u"a_02.02.2024 10-00-00.txt"_s, at(u"2024-02-01 10:00"_s)},
            {u"a_01.01.2024 10-00-00.txt"_s, at(u"2024-03-01 10:00"_s)},
            {u"Sub/c_2024-03-05.dat"_s, at(u"2024-03-05 10:00"_s)},
        };
        // Each version gets its time from the table, and that time decides its age whatever stamp
        // its name carries.
        for (const auto& [name, when] : versions)
            setModified(env.writeFile(u"backup/"_s + name, "old"), when);
        // A version-named file outside the backup, older than every copy, which every rule would
        // remove if the walk reached it.
        const QString outsideFile = env.writeFile(u"outside/x_01.01.2020.txt"_s, "not the backup's");
        setModified(outsideFile, at(u"2020-01-01 10:00"_s));
        // One link to the whole outside folder and one to the outside file, both given
        // version-like names inside the backup.
        QVERIFY(QFile::link(env.path(u"outside"_s), backup + u"/Linked_01.01.2020"_s));
        QVERIFY(QFile::link(outsideFile, backup + u"/y_01.01.2020.txt"_s));

        PruneOptions options;
        // The mode travels through the data table as an int and is cast back here.
        options.rule.mode = RetentionRule::Mode(mode);
        // Only the OlderThan rows carry a key; the other rows leave the rule's age unset.
        if (!ageKey.isEmpty())
            options.rule.age = *AgeLimit::fromKey(ageKey);
        options.rule.keepLast = keepLast;
        options.includeSubfolders = subfolders;
        // A fixed now keeps the results independent of the real clock.
        options.now = at(u"2024-03-06 12:00"_s);
        const ConfinedFolder root = ConfinedFolder::open(backup, false);
        const PrunePlan plan = planPrune(root, options, {});
        // The planned paths must match the row exactly and in order, and the plan must have met
        // nothing it could not read.
        QStringList planned = plan.relativePaths();
        QCOMPARE(planned, removed);
        QVERIFY(plan.unreadable.empty());

        QStringList reported;
        PruneEvents events;
        // Each removal is recorded as it is reported; any failure ends the test with the failing
        // path.
        events.removed = [&](const QString& path) { reported << path; };
        events.failed = [](const PruneProblem& problem) { QFAIL(qPrintable(problem.path)); };
        const PruneOutcome outcome = removePlanned(root, plan, events);
        QCOMPARE(outcome.removed, removed.size());
        QCOMPARE(reported, removed);

        // What must remain is the current copies, the planted link to the outside file (listed as
        // a file but never removed) and every version the row keeps.
        QStringList expected = current + QStringList{u"y_01.01.2020.txt"_s};
        for (const auto& [name, when] : versions)
            if (!removed.contains(name))
                expected << name;
        expected.sort();
        QCOMPARE(filesBelow(backup), expected);
        // The outside file is untouched, and the folder link is still a link.
        QCOMPARE(filesBelow(env.path(u"outside"_s)), QStringList{u"x_01.01.2020.txt"_s});
        QFileInfo link(backup + u"/Linked_01.01.2020"_s);
        QVERIFY(link.isSymLink());
    }

    // A copy replaced by a folder of the same name between the list and the removal is left alone, and a stop
    // asked for between two copies leaves the rest.
    void removalTouchesOnlyWhatTheWalkSaw()
    {
        TestEnv env;
        const QString backup = env.path(u"backup"_s);
        env.writeFile(u"backup/a_01.01.2024.txt"_s, "old");
        env.writeFile(u"backup/b_01.01.2024.txt"_s, "old");
        env.writeFile(u"backup/c_01.01.2024.txt"_s, "old");
        const ConfinedFolder root = ConfinedFolder::open(backup, false);
        // With default options, all three version-named files are planned.
        const PrunePlan plan = planPrune(root, {}, {});
        QCOMPARE(plan.copyCount(), 3);
        // After planning, a's copy is replaced by a folder of the same name that holds a new file.
        QVERIFY(QFile::remove(backup + u"/a_01.01.2024.txt"_s));
        env.writeFile(u"backup/a_01.01.2024.txt/inside.txt"_s, "new");

        int asked = 0;
        PruneEvents events;
        // goOn answers yes on the first and second calls and no on the third.
        events.goOn = [&] { return ++asked <= 2; };
        const PruneOutcome outcome = removePlanned(root, plan, events);
        // With two yes answers the folder at a's name is left without counting as a failure, b is
        // removed, and c stays because the third answer stops the run.
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.removed, 1);
        QCOMPARE(outcome.failed, 0);
        QCOMPARE(filesBelow(backup), (QStringList{u"a_01.01.2024.txt/inside.txt"_s, u"c_01.01.2024.txt"_s}));
    }
};

int main(int argc, char** argv)
{
    // Before anything reads the local time zone.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    // main is written out, instead of the usual test macro, so that TZ is set before the
    // application object exists.
    QCoreApplication app(argc, argv);
    TestRetention test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_retention.moc"
