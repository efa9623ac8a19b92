#include "TestEnv.h"
#include "cleanup/CleanupPlace.h"
#include "engine/HistorizedVersions.h"
#include "platform/BackupPlaceLocks.h"
#include "platform/ConfinedFolder.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// The place a clean-up deletes in: refused where it could reach everything, held against backup runs, and
// deleting through it never follows a link.
class TestCleanupPlace : public QObject {
    Q_OBJECT

    // The number of the error open throws for path; 0 when it opens.
    static int refusal(TestEnv& env, const QString& path)
    {
        try {
            CleanupPlace::open(*env.ctx, path);
            return 0;
        } catch (const QvError& error) {
            return error.number();
        }
    }

private slots:
    void refusedPlaces_data()
    {
        QTest::addColumn<QString>("path"); // relative to the test folder, or absolute
        QTest::addColumn<int>("error");
        QTest::newRow("root") << u"/"_s << QvErr::FailedStep;
        QTest::newRow("root spelled twice") << u"//./"_s << QvErr::FailedStep;
        QTest::newRow("home") << u"home"_s << QvErr::FailedStep;
        QTest::newRow("home through a link") << u"link-to-home"_s << QvErr::FailedStep;
        QTest::newRow("missing") << u"nothing-here"_s << QvErr::NotFound;
        QTest::newRow("a file") << u"backup/file.txt"_s << QvErr::NotFound;
        QTest::newRow("relative") << u"backup"_s << QvErr::NotFound;
        QTest::newRow("remote") << u"[Remote Backup]/x"_s << QvErr::FailedStep;
        QTest::newRow("proc") << u"/proc/self"_s << QvErr::FailedStep;
        QTest::newRow("sysfs") << u"/sys/kernel"_s << QvErr::FailedStep;
        QTest::newRow("devices") << u"/dev/shm"_s << QvErr::FailedStep;
        QTest::newRow("a backup folder") << u"backup"_s << 0;
    }

    void refusedPlaces()
    {
        QFETCH(QString, path);
        QFETCH(int, error);
        TestEnv env;
        env.writeFile(u"backup/file.txt"_s, "x");
        QVERIFY(::symlink(QFile::encodeName(QDir::homePath()).constData(),
                          QFile::encodeName(env.path(u"link-to-home"_s)).constData()) == 0);
        const bool relative = QString::fromLatin1(QTest::currentDataTag()) == u"relative"_s;
        if (!path.startsWith(u'/') && !path.startsWith(u'[') && !relative)
            path = path == u"home"_s ? QDir::homePath() : env.path(path);
        QCOMPARE(refusal(env, path), error);
    }

    // A clean-up and a run exclude each other whichever starts first, when the run writes into the clean-up's
    // folder, into a folder in it or into a folder above it; folders side by side share the folders above them.
    void runsAndCleanUpsExcludeEachOther_data()
    {
        QTest::addColumn<QString>("cleaned"); // below the test folder
        QTest::addColumn<QString>("runInto");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("same folder") << u"backup"_s << u"backup"_s << true;
        QTest::newRow("run below") << u"backup"_s << u"backup/Montag"_s << true;
        QTest::newRow("run below, not made yet") << u"backup"_s << u"backup/Dienstag/neu"_s << true;
        QTest::newRow("run above") << u"backup/Montag"_s << u"backup"_s << true;
        QTest::newRow("side by side") << u"backup/Montag"_s << u"backup/Mittwoch"_s << false;
    }

    void runsAndCleanUpsExcludeEachOther()
    {
        QFETCH(QString, cleaned);
        QFETCH(QString, runInto);
        QFETCH(bool, excluded);
        TestEnv env;
        for (const QString& day : {u"Montag"_s, u"Mittwoch"_s})
            env.writeFile(u"backup/"_s + day + u"/ROOT$/a.txt"_s, "x");
        {
            BackupPlaceLocks run;
            QCOMPARE(run.lockFolder(env.path(runInto)), QString());
            QCOMPARE(refusal(env, env.path(cleaned)), excluded ? QvErr::FailedStep : 0);
        }
        const CleanupPlace place = CleanupPlace::open(*env.ctx, env.path(cleaned));
        BackupPlaceLocks run;
        QCOMPARE(run.lockFolder(env.path(runInto)).isEmpty(), !excluded);
    }

    // The items of one run share their locks: a later item into a folder above an earlier one's takes it over.
    void itemsOfOneRunShareTheirLocks()
    {
        TestEnv env;
        env.writeFile(u"backup/Montag/a.txt"_s, "x");
        BackupPlaceLocks run;
        QCOMPARE(run.lockFolder(env.path(u"backup/Montag"_s)), QString());
        QCOMPARE(run.lockFolder(env.path(u"backup/Montag"_s)), QString());
        QCOMPARE(run.lockFolder(env.path(u"backup"_s)), QString());
        BackupPlaceLocks other;
        QCOMPARE(other.lockFolder(env.path(u"backup/Dienstag"_s)), env.path(u"backup"_s));
        run.clear();
        QCOMPARE(other.lockFolder(env.path(u"backup/Dienstag"_s)), QString());
    }

    // --prune deletes by name alone: only a folder with a trace of a backup is taken.
    void onlyAFolderWithATraceOfABackupIsPruned_data()
    {
        QTest::addColumn<QString>("file"); // made below the test folder
        QTest::addColumn<QString>("pruned");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ROOT$") << u"b/ROOT$/home/a.txt"_s << u"b"_s << true;
        QTest::newRow("inside ROOT$") << u"b/ROOT$/home/a.txt"_s << u"b/ROOT$/home"_s << true;
        QTest::newRow("counter file") << u"b/variables.backupinfo"_s << u"b"_s << true;
        QTest::newRow("counter file above") << u"b/variables.backupinfo"_s << u"b/3"_s << true;
        QTest::newRow("part file deep") << u"b/x/y/.qvb-AbC123.part"_s << u"b"_s << true;
        QTest::newRow("version of a run") << u"b/x/Brief_STAMP.txt"_s << u"b"_s << true;
        QTest::newRow("dated user files") << u"b/x/Brief_15.03.2024.txt"_s << u"b"_s << false;
        QTest::newRow("version stamped by hand") << u"b/Plan_01.02.2023 10-00-00.odt"_s << u"b"_s << false;
        QTest::newRow("empty") << QString() << u"b"_s << false;
    }

    void onlyAFolderWithATraceOfABackupIsPruned()
    {
        QFETCH(QString, file);
        QFETCH(QString, pruned);
        QFETCH(bool, taken);
        TestEnv env;
        QVERIFY(QDir().mkpath(env.path(pruned)));
        const QDateTime modified = QDateTime::currentDateTime().addDays(-3);
        if (!file.isEmpty()) {
            file.replace(u"STAMP"_s, historizedStamp(QDateTime::fromSecsSinceEpoch(modified.toSecsSinceEpoch())));
            QFile written(env.writeFile(file, "x"));
            QVERIFY(written.open(QIODevice::ReadWrite));
            QVERIFY(written.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        int error = 0;
        try {
            CleanupPlace::openBackup(*env.ctx, env.path(pruned));
        } catch (const QvError& e) {
            error = e.number();
            QVERIFY2(e.description().contains(u"ROOT$"_s), qPrintable(e.description()));
        }
        QCOMPARE(error, taken ? 0 : QvErr::FailedStep);
    }

    void deletingNeverFollowsALink()
    {
        TestEnv env;
        const QString precious = env.writeFile(u"home-data/precious.txt"_s, "mine");
        env.writeFile(u"backup/ROOT$/old.txt"_s, "x");
        env.writeFile(u"backup/ROOT$/folder/b.txt"_s, "x");
        // Links planted in the backup: one in the folder's place, one inside a folder that is removed.
        QVERIFY(::symlink(QFile::encodeName(env.path(u"home-data"_s)).constData(),
                          QFile::encodeName(env.path(u"backup/ROOT$/planted"_s)).constData()) == 0);
        QVERIFY(::symlink(QFile::encodeName(env.path(u"home-data"_s)).constData(),
                          QFile::encodeName(env.path(u"backup/ROOT$/folder/inner"_s)).constData()) == 0);

        const CleanupPlace place = CleanupPlace::open(*env.ctx, env.path(u"backup"_s));
        const ConfinedFolder root = place.folder().folder(u"ROOT$"_s, false);
        const auto goOn = [] { return true; };
        QCOMPARE(root.remove(u"planted"_s, goOn), 0);
        QCOMPARE(root.remove(u"folder"_s, goOn), 0);
        QCOMPARE(root.remove(u"old.txt"_s, goOn), 0);
        QCOMPARE(root.remove(u"old.txt"_s, goOn), ENOENT);
        QVERIFY_THROWS_EXCEPTION(QvError, root.remove(u"../backup"_s, goOn));
        QVERIFY(QDir(env.path(u"backup/ROOT$"_s)).isEmpty());
        QCOMPARE(TestEnv::readFile(precious), QByteArray("mine"));
        // A link in place of a folder on the way is not entered either.
        QVERIFY(::symlink(QFile::encodeName(env.path(u"home-data"_s)).constData(),
                          QFile::encodeName(env.path(u"backup/ROOT$/home"_s)).constData()) == 0);
        QVERIFY_THROWS_EXCEPTION(QvError, root.folder(u"home"_s, false));
        QCOMPARE(TestEnv::readFile(precious), QByteArray("mine"));
    }
};

QTEST_GUILESS_MAIN(TestCleanupPlace)
#include "tst_cleanupplace.moc"
