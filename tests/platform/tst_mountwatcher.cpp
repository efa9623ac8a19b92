/*
 * Checks that a MountInfoWatcher reports a newly mounted tmpfs through its mounted signal exactly
 * once, woken by the kernel rather than by a timer. A small tmpfs is mounted on a fresh folder and
 * the test waits for its path among the reports. Dropping it takes the medium out; the test then
 * waits on its own descriptor of the mount table until the kernel flags the change, and checks
 * that the removal brought no report. Mounting again at the same place must be reported once more.
 * Where mounting a tmpfs is not permitted, the case is skipped.
 */
#include "MountedTmpfs.h"
#include "platform/MountWatcher.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Every mount point the watcher reported.
QStringList reported(const QSignalSpy& spy)
{
    // Flattens the string list in each emission's first argument, so a point reported twice
    // appears twice and count() catches it.
    QStringList points;
    for (const QList<QVariant>& arguments : spy)
        points << arguments.constFirst().toStringList();
    return points;
}
} // namespace

class TestMountWatcher : public QObject {
    Q_OBJECT

private slots:
    void newMountIsReportedOnceWithoutPolling();
};

void TestMountWatcher::newMountIsReportedOnceWithoutPolling()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Resolved with canonicalPath so that the string compared with the reports contains no
    // symbolic link from the temporary folder's path.
    const QString stick = QDir(dir.path()).canonicalPath() + u"/STICK"_s;
    QVERIFY(QDir().mkpath(stick));
    MountInfoWatcher watcher;
    QVERIFY(watcher.watching());
    // The kernel wakes the watcher; it keeps no timer of its own.
    QVERIFY(watcher.findChildren<QTimer*>().isEmpty());
    QSignalSpy spy(&watcher, &MountWatcher::mounted);

    auto medium = std::make_unique<MountedTmpfs>(stick, u"size=1m"_s);
    if (!medium->mounted())
        QSKIP("mounting a tmpfs is not permitted here");
    QTRY_VERIFY_WITH_TIMEOUT(reported(spy).contains(stick), 20000);
    QCOMPARE(reported(spy).count(stick), 1);

    // Taken out and, once the table showed that, put back at the same place: news again.
    spy.clear();
    // Opened before the unmount so the change happens after this descriptor last read the table,
    // and POLLPRI can flag it.
    const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    QVERIFY(table >= 0);
    medium.reset();
    pollfd change{table, POLLPRI, 0};
    // Poll answers 1 once the kernel marks the mount table as changed; a 20-second limit keeps the
    // case from hanging.
    QCOMPARE(::poll(&change, 1, 20000), 1);
    ::close(table);
    // Lets the watcher handle its own wake-up for the unmount, so a wrongly emitted report would
    // already be in the spy.
    QCoreApplication::processEvents();
    QVERIFY(spy.isEmpty());
    medium = std::make_unique<MountedTmpfs>(stick, u"size=1m"_s);
    QVERIFY(medium->mounted());
    QTRY_VERIFY_WITH_TIMEOUT(reported(spy).contains(stick), 20000);
    QCOMPARE(reported(spy).count(stick), 1);
}

QTEST_GUILESS_MAIN(TestMountWatcher)

#include "tst_mountwatcher.moc"
