#include "TestEnv.h"
#include "cleanup/CleanupPlace.h"
#include "platform/ExclusiveFileLock.h"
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

    void runsAndCleanUpsExcludeEachOther()
    {
        TestEnv env;
        env.writeFile(u"backup/ROOT$/data/a.txt"_s, "x");
        const QString backup = env.path(u"backup"_s);
        {
            // A run writing the backup holds its destination lock: a clean-up of the backup or of a folder in it
            // does not start.
            std::optional<ExclusiveFileLock> run =
                ExclusiveFileLock::tryAcquire(ExclusiveFileLock::placeKey(u"destination"_s, backup));
            QVERIFY(run);
            QCOMPARE(refusal(env, backup), QvErr::FailedStep);
            QCOMPARE(refusal(env, backup + u"/ROOT$/data"_s), QvErr::FailedStep);
        }
        // While a clean-up holds the folder, a run cannot take its destination lock.
        const CleanupPlace place = CleanupPlace::open(*env.ctx, backup + u"/ROOT$/"_s);
        QVERIFY(!ExclusiveFileLock::tryAcquire(ExclusiveFileLock::placeKey(u"destination"_s, backup)));
        QVERIFY(!ExclusiveFileLock::tryAcquire(ExclusiveFileLock::placeKey(u"destination"_s, backup + u"/ROOT$"_s)));
        QVERIFY(ExclusiveFileLock::tryAcquire(ExclusiveFileLock::placeKey(u"destination"_s, env.path(u"other"_s))));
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
