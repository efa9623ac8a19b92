#include "OtherUser.h"
#include "TestEnv.h"
#include "platform/FileLocks.h"
#include "platform/PlaceLock.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Locks on job files and backup folders themselves, seen by every process whatever its user or runtime folder.
class TestPlaceLock : public QObject {
    Q_OBJECT

    // Whether another user, in a process of its own with a runtime folder of its own, gets the lock of path.
    static bool otherUserGets(const QString& path, PlaceLock::Mode mode)
    {
        return OtherUser::run([&] {
                   qputenv("XDG_RUNTIME_DIR", "/nonexistent");
                   try {
                       return PlaceLock::tryAcquire(path, mode) ? 0 : EWOULDBLOCK;
                   } catch (const QvError&) {
                       return EIO;
                   }
               }) == 0;
    }

private slots:
    // A job file that only its owner may change, in a folder others may read: another user's process with
    // another runtime folder sees the lock and takes it once it is given up. Nothing is made beside the file.
    void aReadOnlyJobFileIsLockedForEverySession()
    {
        if (const QString reason = OtherUser::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        TestEnv env;
        const QString folder = env.path(u"jobs"_s);
        const QString job = env.writeFile(u"jobs/Auftrag.qvb"_s, "job");
        for (const QString& path : {env.path(), folder}) // below the temporary folder, open to all
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(job).constData(), 0444), 0);

        std::optional<PlaceLock> held = PlaceLock::tryAcquire(job, PlaceLock::Mode::Exclusive);
        QVERIFY(held);
        QVERIFY(!PlaceLock::tryAcquire(job, PlaceLock::Mode::Shared)); // a second lock of this process, too
        QVERIFY(!otherUserGets(job, PlaceLock::Mode::Exclusive));
        QVERIFY(!otherUserGets(job, PlaceLock::Mode::Shared));
        // The run's own lock does not make its job file a file in use.
        QVERIFY(!isFileLocked(job));
        held.reset();
        QVERIFY(otherUserGets(job, PlaceLock::Mode::Exclusive));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Auftrag.qvb"_s});
    }

    // Shared locks of a folder go together and keep out an exclusive one; a change of mode waits for nobody.
    void sharedAndExclusiveLocksOfAFolder()
    {
        TestEnv env;
        const QString folder = env.path(u"backup"_s);
        QVERIFY(QDir().mkpath(folder));
        std::optional<PlaceLock> first = PlaceLock::tryAcquire(folder, PlaceLock::Mode::Shared);
        std::optional<PlaceLock> second = PlaceLock::tryAcquire(folder, PlaceLock::Mode::Shared);
        QVERIFY(first && second);
        QVERIFY(!PlaceLock::tryAcquire(folder, PlaceLock::Mode::Exclusive));
        QVERIFY(!first->tryChange(PlaceLock::Mode::Exclusive));
        QVERIFY(first->isHeld());
        QCOMPARE(first->mode(), PlaceLock::Mode::Shared);
        second.reset();
        QVERIFY(first->tryChange(PlaceLock::Mode::Exclusive));
        QVERIFY(!PlaceLock::tryAcquire(folder, PlaceLock::Mode::Shared));
    }

    // What cannot be opened, or is no file or folder (a FIFO would block the open), is refused at once.
    void onlyFilesAndFoldersAreOpened()
    {
        TestEnv env;
        const QString fifo = env.path(u"fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(QvError, PlaceLock::tryAcquire(fifo, PlaceLock::Mode::Exclusive));
        QVERIFY_THROWS_EXCEPTION(QvError, PlaceLock::tryAcquire(env.path(u"fehlt"_s), PlaceLock::Mode::Shared));
    }
};

QTEST_GUILESS_MAIN(TestPlaceLock)
#include "tst_placelock.moc"
