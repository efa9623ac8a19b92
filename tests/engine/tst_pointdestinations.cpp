/*
 * Tests how job destinations are pointed at a newly chosen medium. destinationPointedAt replaces
 * whatever a stored destination begins with (a bracketed label, another medium's mount folder,
 * /mnt or nothing at all) by the medium and keeps the rest of the path. pointDestinationsToDrive
 * does this for every item of a job table, checked against a fixed mount table. It must leave the
 * other rows and the job's changed flag alone, and must refuse a place that the mount table does
 * not list as a mount point, leaving the table untouched.
 */
#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "engine/PointDestinations.h"
#include "platform/MountTable.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The medium every test points at; it is the second mount point in mountsWithNewMedium, so
// pointDestinationsToDrive accepts it.
const QString NewMedium = u"/media/anna/NEU"_s;

MountTable mountsWithNewMedium()
{
    // Two mountinfo-style lines: the root file system and a vfat device mounted at NewMedium, the
    // only places this table knows.
    return MountTable::fromText("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                "2 1 8:17 / /media/anna/NEU rw - vfat /dev/sdb1 rw\n",
                                QString());
}

QStringList destinations(const Recordset& table)
{
    // Holds each item's backupTo in table order, so a comparison also shows that no item was added
    // or lost.
    QStringList all;
    for (const JobItem& item : JobItems::readItems(table))
        all << item.backupTo;
    return all;
}
} // namespace

class TestPointDestinations : public QObject {
    Q_OBJECT

private slots:
    void destinationKeepsItsPathBelowTheMedium_data();
    void destinationKeepsItsPathBelowTheMedium();
    void everyItemOfTheJobIsPointedAtTheMedium();
    void placeThatIsNoMountPointIsRefused();
};

void TestPointDestinations::destinationKeepsItsPathBelowTheMedium_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("pointed");
    QTest::newRow("label") << u"[BACKUP]/Daten"_s << u"/media/anna/NEU/Daten"_s;
    QTest::newRow("remote backup area") << u"[Remote Backup]/Daten/x"_s << u"/media/anna/NEU/Daten/x"_s;
    QTest::newRow("other medium") << u"/media/anna/ALT/Daten/x"_s << u"/media/anna/NEU/Daten/x"_s;
    QTest::newRow("other medium, run/media") << u"/run/media/anna/ALT/Daten"_s << u"/media/anna/NEU/Daten"_s;
    QTest::newRow("mnt") << u"/mnt/platte/Daten"_s << u"/media/anna/NEU/Daten"_s;
    // A path on the root file system has no medium part to drop, so it is placed whole below the
    // medium.
    QTest::newRow("root file system") << u"/home/anna/Daten"_s << u"/media/anna/NEU/home/anna/Daten"_s;
    QTest::newRow("label without path") << u"[BACKUP]"_s << u"/media/anna/NEU"_s;
    // A label whose bracket is never closed is dropped together with everything after it, leaving
    // the bare medium.
    QTest::newRow("label not closed") << u"[BACKUP/Daten"_s << u"/media/anna/NEU"_s;
    QTest::newRow("relative") << u"Daten"_s << u"/media/anna/NEU/Daten"_s;
}

void TestPointDestinations::destinationKeepsItsPathBelowTheMedium()
{
    QFETCH(QString, destination);
    QFETCH(QString, pointed);
    QCOMPARE(destinationPointedAt(destination, NewMedium), pointed);
    // The same result with a trailing slash on the medium shows the join never doubles the
    // separator.
    QCOMPARE(destinationPointedAt(destination, NewMedium + u'/'), pointed);
}

void TestPointDestinations::everyItemOfTheJobIsPointedAtTheMedium()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    loadBackupSet(ctx, QString(), true, true, QString());
    Recordset& table = *ctx.job.table;
    JobItems::addItem(table, {.backupFrom = u"/home/anna/a/"_s, .backupTo = u"[STICK]/Sicherung"_s});
    JobItems::addItem(table, {.backupFrom = u"/home/anna/b/"_s, .backupTo = u"/media/anna/ALT/Sicherung"_s});
    // A job-level exclusion row that must come through the pointing unchanged.
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, {u"*.tmp"_s});

    pointDestinationsToDrive(table, NewMedium, mountsWithNewMedium());
    QCOMPARE(destinations(table), (QStringList{u"/media/anna/NEU/Sicherung"_s, u"/media/anna/NEU/Sicherung"_s}));
    QCOMPARE(JobItems::exclusionRows(table, JobItems::JobExclusionRowId), QStringList{u"*.tmp"_s});
    // Rewriting the destinations does not mark the job as changed.
    QVERIFY(!ctx.job.changed);
}

void TestPointDestinations::placeThatIsNoMountPointIsRefused()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    loadBackupSet(ctx, QString(), true, true, QString());
    Recordset& table = *ctx.job.table;
    JobItems::addItem(table, {.backupFrom = u"/home/anna/a/"_s, .backupTo = u"[STICK]/Sicherung"_s});

    // A folder below the media folder with nothing mounted there, a drive letter and an empty
    // string: each must throw.
    for (const QString& place : {u"/media/anna/WEG"_s, u"F:"_s, QString()}) {
        try {
            pointDestinationsToDrive(table, place, mountsWithNewMedium());
            QFAIL("no error");
        } catch (const QvError& error) {
            QCOMPARE(error.number(), 8074);
            QCOMPARE(error.description(), u"Not a valid drive: "_s + place);
        }
    }
    // After all three refusals the item still has its stored destination.
    QCOMPARE(destinations(table), QStringList{u"[STICK]/Sicherung"_s});
}

QTEST_GUILESS_MAIN(TestPointDestinations)

#include "tst_pointdestinations.moc"
