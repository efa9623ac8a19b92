/*
 * Tests ExclusiveFileLock. identityKey gives two names of one file the same key and gives a
 * missing file none. tryAcquire allows at most one holder per key until that holder is destroyed.
 * Lock files get mode 0600 under XDG_RUNTIME_DIR, or under a per-user folder in the temporary
 * folder when the runtime folder is missing or writable by all. A symbolic link at the lock path
 * makes tryAcquire throw QvError and leaves the link's target untouched.
 */
#include "TestEnv.h"
#include "platform/ExclusiveFileLock.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// lstat reports a link's own mode, not its target's; only permission bits are kept, so 0100600
// becomes 0600, and a missing path gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Only QvError counts; any other exception passes through to the test.
bool throwsQvError(const std::function<void()>& work)
{
    try {
        work();
    } catch (const QvError&) {
        return true;
    }
    return false;
}
} // namespace

class TestExclusiveFileLock : public QObject {
    Q_OBJECT

private slots:
    void oneHolderPerKeyUntilReleased();
    void withoutAPrivateRuntimeFolderAFolderOfTheUserIsMade();
    void aLinkInPlaceOfTheLockFileIsRefused();
};

void TestExclusiveFileLock::oneHolderPerKeyUntilReleased()
{
    TestEnv env;
    env.writeFile(u"Auftrag.qvb"_s, "x");
    QVERIFY(QFile::link(env.path(u"Auftrag.qvb"_s), env.path(u"Verweis.qvb"_s)));
    const std::optional<QString> key = ExclusiveFileLock::identityKey(u"job"_s, env.path(u"Auftrag.qvb"_s));
    QVERIFY(key);
    QCOMPARE(ExclusiveFileLock::identityKey(u"job"_s, env.path(u"Verweis.qvb"_s)), key); // one file, two names
    QCOMPARE(ExclusiveFileLock::identityKey(u"job"_s, env.path(u"Fehlt.qvb"_s)), std::nullopt);

    std::optional<ExclusiveFileLock> first = ExclusiveFileLock::tryAcquire(*key);
    QVERIFY(first);
    // While the first holder lives, the same key is refused, yet an unrelated key is granted
    // independently.
    QVERIFY(!ExclusiveFileLock::tryAcquire(*key));
    QVERIFY(ExclusiveFileLock::tryAcquire(u"dest-other"_s));
    QCOMPARE(modeOf(ExclusiveFileLock::lockFilePath(*key)), mode_t(0600));
    // Resetting the optional destroys the holder, which frees the key for the next tryAcquire.
    first.reset();
    QVERIFY(ExclusiveFileLock::tryAcquire(*key));
}

void TestExclusiveFileLock::withoutAPrivateRuntimeFolderAFolderOfTheUserIsMade()
{
    TestEnv env;
    const QString folder = QDir::tempPath() + u"/qvsafe-"_s + QString::number(::getuid());
    // None, or one that others may write into (inherited from another user): not used.
    QCOMPARE(::chmod(QFile::encodeName(env.path(u"runtime"_s)).constData(), 0777), 0);
    QVERIFY(ExclusiveFileLock::tryAcquire(u"job-1-2"_s));
    qunsetenv("XDG_RUNTIME_DIR"); // TestEnv sets it back
    QVERIFY(ExclusiveFileLock::tryAcquire(u"job-5-6"_s));
    QCOMPARE(modeOf(folder), mode_t(0700));
    // Both locks end up here: the one taken with the variable still set and the one taken after it
    // was cleared.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({u"job-1-2.lock"_s, u"job-5-6.lock"_s}));
    QVERIFY(QDir(env.path(u"runtime"_s)).isEmpty());

    // A folder that others may write into could hand out a lock file of theirs: the lock goes elsewhere.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    // lockFilePath chooses its folder at each call, so the chmod just above already moves the lock
    // elsewhere.
    QVERIFY(!ExclusiveFileLock::lockFilePath(u"job-1-2"_s).startsWith(folder + u'/'));
    QVERIFY(ExclusiveFileLock::tryAcquire(u"job-1-2"_s));
}

void TestExclusiveFileLock::aLinkInPlaceOfTheLockFileIsRefused()
{
    TestEnv env;
    const QString target = env.writeFile(u"fremd.txt"_s, "bleibt");
    QVERIFY(QDir().mkpath(env.path(u"runtime"_s)));
    QVERIFY(QFile::link(target, ExclusiveFileLock::lockFilePath(u"job-3-4"_s)));
    QVERIFY(throwsQvError([] { ExclusiveFileLock::tryAcquire(u"job-3-4"_s); }));
    // The throw happened before anything was written through the link.
    QCOMPARE(TestEnv::readFile(target), "bleibt"_ba);
}

QTEST_GUILESS_MAIN(TestExclusiveFileLock)
#include "tst_exclusivefilelock.moc"
