// "qvsafe --prune" on the real program, over backups made by the real run.
#include "RunFixture.h"

#include "platform/BackupPlaceLocks.h"

#include <QProcess>

#include <sys/mount.h>

using namespace runfixture;

namespace {
// exitCode stays -1 when the program did not finish in time, and out and err then stay empty.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program without a display, in the test's environment (HOME and XDG_* point into it), with the
// runtime folder given (another session's).
Result qvsafe(const QStringList& args, const QString& runtimeFolder = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Fixes the locale, so the output texts matched below do not depend on the machine's settings.
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    // With both display variables gone, the program has no display to connect to, so the prune
    // path must work without one.
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    // XDG_RUNTIME_DIR changes only when a folder is given; otherwise the test's own value is
    // passed on.
    if (!runtimeFolder.isEmpty())
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder);
    process.setProcessEnvironment(environment);
    // QV_BINARY_DIR is a string literal joined at compile time with "/bin/qvsafe". "--prune"
    // always comes before the test's arguments.
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), QStringList{u"--prune"_s} + args);
    // With stdin closed, a program that reads input sees end of file instead of waiting.
    process.closeWriteChannel();
    // A run longer than 60 seconds gives the default Result, whose -1 fails any exit code check.
    if (!process.waitForFinished(60000))
        return {};
    // A crash also maps to -1, so it can never pass as exit 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// A backup of "src/a.txt" made three times with versions kept: a.txt ("v3", changed a day ago) and two historized
// copies, changed ten and five days ago.
struct ThreeVersions {
    Fixture f;
    QString backup;
    QString tenDays;
    QString fiveDays;

    ThreeVersions()
    {
        f.addItem(f.src, f.dst, true, true);
        const QDateTime now = QDateTime::currentDateTime();
        // Each pass writes new content, dates it daysAgo days before the real current time and
        // runs the backup. After the three runs, v1 and v2 are historized and a.txt holds v3.
        for (const auto& [content, daysAgo] : {std::pair{"v1", 10}, std::pair{"v2", 5}, std::pair{"v3", 1}}) {
            setModified(f.env.writeFile(u"src/a.txt"_s, content), now.addDays(-daysAgo));
            if (f.run() != 0)
                qFatal("the backup failed");
        }
        backup = f.mirrored(QString());
        const QStringList files = filesBelow(backup);
        // Copies are told apart by content: the "a_" file holding "v1" is the ten-day copy, and
        // any other "a_" file is taken as the five-day one.
        for (const QString& file : files) {
            if (!file.startsWith(u"a_"_s))
                continue;
            (TestEnv::readFile(backup + file) == "v1" ? tenDays : fiveDays) = file;
        }
        // Stops when either copy was not found or a.txt is not the newest content, listing what
        // the backup holds.
        if (tenDays.isEmpty() || fiveDays.isEmpty() || TestEnv::readFile(backup + u"a.txt"_s) != "v3")
            qFatal("the backup holds no versions: %s", qPrintable(files.join(u", "_s)));
    }

    // The fixture's other source files. They have a single version each and must survive every
    // prune.
    QStringList others() const { return {u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s}; }
    // Adds a.txt and the other files to the copies expected to stay, then sorts to match
    // filesBelow. remaining({}) is a backup with no historized copy left.
    QStringList remaining(QStringList copies) const
    {
        copies << u"a.txt"_s << others();
        copies.sort();
        return copies;
    }
};
} // namespace

class TestPruneCommand : public QObject {
    Q_OBJECT

private slots:
    void dryRunListsAndKeepLastRemoves();
    void olderThanUsesTheCopysAge();
    void aPlantedLinkIsNotFollowed();
    void aCopyThatCannotBeDeletedIsReportedAndTheRestGoes();
    void wrongArgumentsAndRefusedPlaces_data();
    void wrongArgumentsAndRefusedPlaces();
    void aRunOfAnotherSessionHoldsTheBackup_data();
    void aRunOfAnotherSessionHoldsTheBackup();
};

void TestPruneCommand::dryRunListsAndKeepLastRemoves()
{
    ThreeVersions b;
    const QStringList before = filesBelow(b.backup);

    // The dry run prints the deletion it would make and a summary, but leaves the backup
    // unchanged.
    Result result = qvsafe({b.backup, u"--keep-last"_s, u"1"_s, u"--dry-run"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
             u"Would delete: "_s + b.backup + b.tenDays + u"\nDry run: 1 historized files would be deleted.\n"_s);
    QCOMPARE(filesBelow(b.backup), before);

    // Keeping one copy removes only the oldest, the ten-day copy, and the five-day copy stays.
    result = qvsafe({b.backup, u"--keep-last"_s, u"1"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, u"Deleted: "_s + b.backup + b.tenDays + u"\n1 historized files deleted, 0 not deleted.\n"_s);
    QCOMPARE(filesBelow(b.backup), b.remaining({b.fiveDays}));

    // A count of 0 removes every historized copy, while the current a.txt keeps its content "v3".
    result = qvsafe({b.backup, u"--keep-last"_s, u"0"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(filesBelow(b.backup), b.remaining({}));
    QCOMPARE(TestEnv::readFile(b.backup + u"a.txt"_s), "v3");
}

void TestPruneCommand::olderThanUsesTheCopysAge()
{
    ThreeVersions b;
    // Seven days back reaches only the ten-day copy. Three days back then also reaches the
    // five-day copy, first listed by a dry run and then deleted.
    Result result = qvsafe({b.backup, u"--older-than"_s, u"7"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(filesBelow(b.backup), b.remaining({b.fiveDays}));
    result = qvsafe({b.backup, u"--older-than"_s, u"3"_s, u"--dry-run"_s});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(u"Would delete: "_s + b.backup + b.fiveDays), qPrintable(result.out));
    result = qvsafe({b.backup, u"--older-than"_s, u"3"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(filesBelow(b.backup), b.remaining({}));
}

// A link planted in the backup that points at a folder with files named like versions: they all stay.
void TestPruneCommand::aPlantedLinkIsNotFollowed()
{
    ThreeVersions b;
    const QString outside = b.f.env.path(u"home/Documents"_s);
    b.f.env.writeFile(u"home/Documents/Brief_01.01.2020.txt"_s, "mine");
    b.f.env.writeFile(u"home/Documents/Brief.txt"_s, "mine too");
    // Both a folder link and a file link with a version-like name point outside the backup.
    // Neither the links' targets nor the folder link may go.
    QVERIFY(QFile::link(outside, b.backup + u"Docs/Planted"_s));
    QVERIFY(QFile::link(outside + u"/Brief_01.01.2020.txt"_s, b.backup + u"Docs/Brief_01.01.2020.txt"_s));

    // The prune starts at the destination root above the mirrored folder, so its walk reaches
    // Docs/.
    const Result result = qvsafe({b.f.dst, u"--keep-last"_s, u"0"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(filesBelow(outside), (QStringList{u"Brief.txt"_s, u"Brief_01.01.2020.txt"_s}));
    QVERIFY(QFileInfo(b.backup + u"Docs/Planted"_s).isSymLink());
    // The real ten-day copy is still deleted, which shows the run did walk this backup.
    QVERIFY(!filesBelow(b.backup).contains(b.tenDays));
}

// A copy with something mounted on it cannot be removed (EBUSY): reported with its reason, the others go, exit 1.
void TestPruneCommand::aCopyThatCannotBeDeletedIsReportedAndTheRestGoes()
{
    ThreeVersions b;
    const QString busy = b.backup + b.tenDays;
    const QString cover = b.f.env.writeFile(u"cover.txt"_s, "cover");
    // Binding a file over the copy makes its removal fail. Where bind mounts are not permitted,
    // the case is skipped.
    if (::mount(QFile::encodeName(cover).constData(), QFile::encodeName(busy).constData(), nullptr, MS_BIND, nullptr) !=
        0)
        QSKIP("bind mounts are not permitted here");
    const Result result = qvsafe({b.backup, u"--keep-last"_s, u"0"_s});
    ::umount2(QFile::encodeName(busy).constData(), MNT_DETACH);

    // Exit 1 reports copies that could not be deleted. The failure and its reason go to stderr,
    // and the summary goes to stdout.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(u"Not deleted: "_s + busy + u" ("_s), qPrintable(result.err));
    QVERIFY2(result.err.contains(u"busy"_s), qPrintable(result.err));
    QVERIFY2(result.out.contains(u"1 historized files deleted, 1 not deleted."_s), qPrintable(result.out));
    // Only the busy copy is left next to the current files.
    QCOMPARE(filesBelow(b.backup), b.remaining({b.tenDays}));
}

void TestPruneCommand::wrongArgumentsAndRefusedPlaces_data()
{
    QTest::addColumn<QStringList>("args"); // "BACKUP" and "HOME" stand for those folders
    QTest::addColumn<QString>("message");
    // Every malformed command line gets the same usage text.
    const QString usage = u"Usage: qvsafe --prune LOCATION"_s;
    QTest::newRow("nothing") << QStringList{} << usage;
    QTest::newRow("no rule") << QStringList{u"BACKUP"_s} << usage;
    QTest::newRow("no location") << QStringList{u"--keep-last"_s, u"1"_s} << usage;
    QTest::newRow("count missing") << QStringList{u"BACKUP"_s, u"--keep-last"_s} << usage;
    QTest::newRow("negative count") << QStringList{u"BACKUP"_s, u"--keep-last"_s, u"-1"_s} << usage;
    QTest::newRow("days no number") << QStringList{u"BACKUP"_s, u"--older-than"_s, u"week"_s} << usage;
    QTest::newRow("two rules") << QStringList{u"BACKUP"_s, u"--keep-last"_s, u"1"_s, u"--older-than"_s, u"3"_s}
                               << usage;
    QTest::newRow("unknown option") << QStringList{u"BACKUP"_s, u"--keep-last"_s, u"1"_s, u"--force"_s} << usage;
    QTest::newRow("two locations") << QStringList{u"BACKUP"_s, u"BACKUP"_s, u"--keep-last"_s, u"0"_s} << usage;
    // From here on, the rows are well-formed commands refused because of the place they name,
    // before any file is touched.
    QTest::newRow("root") << QStringList{u"/"_s, u"--keep-last"_s, u"0"_s} << u"is not a backup folder"_s;
    QTest::newRow("home") << QStringList{u"HOME"_s, u"--keep-last"_s, u"0"_s} << u"is not a backup folder"_s;
    QTest::newRow("missing") << QStringList{u"BACKUP/nothing"_s, u"--keep-last"_s, u"0"_s} << u"does not exist"_s;
    QTest::newRow("remote") << QStringList{u"[Remote Backup]/x"_s, u"--keep-last"_s, u"0"_s} << u"not yet available"_s;
    QTest::newRow("proc") << QStringList{u"/proc"_s, u"--keep-last"_s, u"0"_s} << u"on the system file system proc"_s;
    QTest::newRow("dev") << QStringList{u"/dev/shm"_s, u"--keep-last"_s, u"0"_s} << u"on the system file system"_s;
    // The user's documents with dates in their names, one made a version of by hand.
    QTest::newRow("user files") << QStringList{u"HOME/Dokumente"_s, u"--keep-last"_s, u"0"_s}
                                << u"holds no trace of a backup and is not cleaned up. Traces are a folder ROOT$"_s;
}

void TestPruneCommand::wrongArgumentsAndRefusedPlaces()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Each row builds a full backup, so a command that was wrongly accepted would find copies to
    // delete.
    ThreeVersions b;
    const QString home = b.f.env.path(u"home"_s);
    // The backup lies in the home folder here, so that a clean-up of the home folder would reach it.
    const QString backup = home + u"/backup/"_s;
    // Moves the whole destination under home.
    QVERIFY(QDir().rename(b.f.dst, backup));
    const QStringList before = filesBelow(backup);
    // Files with dates in their names, as versions have, in the home folder outside any backup.
    // The "home" and "user files" rows must leave them in place.
    b.f.env.writeFile(u"home/Dokumente/Bericht_15.03.2024.txt"_s, "März");
    b.f.env.writeFile(u"home/Dokumente/Bericht.txt"_s, "jetzt");
    b.f.env.writeFile(u"home/Dokumente/Alt/Plan_01.02.2023 10-00-00.odt"_s, "alt");
    const QStringList documents = filesBelow(home + u"/Dokumente"_s);
    // Placeholders are replaced in place, so "BACKUP/nothing" becomes a missing folder inside the
    // backup.
    for (QString& arg : args)
        arg.replace(u"BACKUP"_s, backup).replace(u"HOME"_s, home);

    const Result result = qvsafe(args);
    // Every refused command exits with 2, prints nothing on stdout and changes neither the backup
    // nor the documents.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(filesBelow(backup), before);
    QCOMPARE(filesBelow(home + u"/Dokumente"_s), documents);
}

// A run holds its destination and the folders above it against clean-ups of every process, also of one with
// another runtime folder (a desktop session while cron runs the backup); a run into a folder below the clean-up's
// holds the clean-up too.
void TestPruneCommand::aRunOfAnotherSessionHoldsTheBackup_data()
{
    QTest::addColumn<QString>("runInto"); // below the backup destination
    QTest::newRow("the destination") << QString();
    QTest::newRow("a folder in it") << u"Montag"_s;
}

void TestPruneCommand::aRunOfAnotherSessionHoldsTheBackup()
{
    QFETCH(QString, runInto);
    ThreeVersions b;
    // With an empty runInto, mkpath only confirms that the destination exists.
    QVERIFY(QDir().mkpath(b.f.dst + runInto));
    const QString otherSession = b.f.env.path(u"desktop-runtime"_s);
    // The other session's runtime folder is readable, writable and searchable by its owner only.
    QVERIFY(QDir().mkdir(otherSession, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QStringList before = filesBelow(b.backup);
    {
        // The locks last only for this block. Leaving it releases them, and the same prune then
        // goes through.
        BackupPlaceLocks run; // as the run of this process takes them
        // An empty answer means the lock was taken.
        QCOMPARE(run.lockFolder(b.f.dst + runInto), QString());
        // The prune runs as another process with another runtime folder and still has to see the
        // lock.
        const Result result = qvsafe({b.f.dst, u"--keep-last"_s, u"0"_s}, otherSession);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(u"Another backup is writing to the destination"_s), qPrintable(result.err));
        QCOMPARE(filesBelow(b.backup), before);
    }
    const Result afterwards = qvsafe({b.f.dst, u"--keep-last"_s, u"0"_s}, otherSession);
    QCOMPARE(afterwards.exitCode, 0);
    QCOMPARE(filesBelow(b.backup), b.remaining({}));
}

QTEST_GUILESS_MAIN(TestPruneCommand)
#include "tst_prunecommand.moc"
