// Runs that must not lose backup data or touch a source: unplugged and empty sources, items sharing a
// destination, sources and destinations inside each other however they are spelled, copies that could not be
// made durable.

#include "RunFixture.h"
#include "platform/BackupPlaceLocks.h"
#include "platform/FaultInjection.h"
#include "platform/MediaPlaces.h"
#include "platform/MountTable.h"
#include "store/JobProperties.h"

#include <QScopeGuard>
#include <QtTest>

#include <cerrno>

using namespace runfixture;

class TestRunSafety : public QObject {
    Q_OBJECT

private slots:
    void unpluggedSourceKeepsItsBackup_data();
    void unpluggedSourceKeepsItsBackup();
    void emptySourceKeepsItsBackupAndSaysSo();
    void itemsSharingADestinationKeepEachOthersCopies();
    void deletedFilesGoWhenNoItemHasThem();
    void sourceAndDestinationInsideEachOther_data();
    void sourceAndDestinationInsideEachOther();
    void deleteDestinationFirstSparesAnotherItemsSource();
    void namesDifferingInCaseAreDifferentPlaces();
    void failedSyncCountsTheItemsFilesAsNotSaved();
    void destinationWrittenByAnotherRunIsLeftAlone();
    void systemFileSystemsAreNoSources_data();
    void systemFileSystemsAreNoSources();
    void systemFileSystemsAreNoDestinations_data();
    void systemFileSystemsAreNoDestinations();
};

void TestRunSafety::unpluggedSourceKeepsItsBackup_data()
{
    // Selects how the disk's folder is known as a removable place: below a media folder, or as a
    // mount point named by fstab.
    QTest::addColumn<bool>("fromFstab");
    QTest::addRow("below a media folder") << false;
    QTest::addRow("a mount point that fstab names") << true;
}

void TestRunSafety::unpluggedSourceKeepsItsBackup()
{
    QFETCH(bool, fromFstab);
    Fixture f;
    // The folder lies under data/ or under media/DISK/ so that it matches the MediaPlaces set up
    // further down for each row.
    const QString disk = f.env.path(fromFstab ? u"data/"_s : u"media/DISK/"_s);
    // writeFile takes a path relative to the test folder, so the absolute path is cut after the
    // test folder and its slash.
    f.env.writeFile(QString(disk + u"a.txt"_s).mid(f.env.path().size() + 1), "Alpha");
    f.env.writeFile(QString(disk + u"Docs/b.txt"_s).mid(f.env.path().size() + 1), "Bravo");
    f.addItem(disk, f.dst);
    // With SYNC on, destination files that are no longer at the source are deleted; an unplugged
    // disk taken for an empty source would therefore wipe the backup.
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    const QStringList backedUp = filesBelow(f.dst);
    QCOMPARE(backedUp.size(), 2);

    // The disk is not plugged in now: its mount folder is empty and nothing is mounted there.
    QVERIFY(QDir(disk).removeRecursively());
    QVERIFY(QDir().mkpath(disk));
    // Tells the run where removable disks live, through the first argument for the media-folder
    // row and the second for the fstab row; an empty folder there then counts as a missing source.
    f.ctx().media = fromFstab ? MediaPlaces({}, {disk}) : MediaPlaces({{f.env.path(u"media"_s), 1}}, {});

    // The run fails, the backup is exactly as before, and the one problem reported names source #1
    // as not found.
    QCOMPARE(f.run(), 1);
    QCOMPARE(filesBelow(f.dst), backedUp);
    QCOMPARE(f.problems().size(), 1);
    QVERIFY2(f.problems()[0].startsWith(u"Die Quelle #1 kann nicht gefunden werden"_s), qPrintable(f.problems()[0]));
}

void TestRunSafety::emptySourceKeepsItsBackupAndSaysSo()
{
    Fixture f;
    f.addSourceItem();
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    const QStringList backedUp = filesBelow(f.dst);
    QVERIFY(QDir(f.src).removeRecursively());
    QVERIFY(QDir().mkpath(f.src)); // a share that shows an empty folder when it is not there

    // The exit code is not checked here: only the untouched backup and the message matter.
    f.run();
    QCOMPARE(filesBelow(f.dst), backedUp);
    QCOMPARE(f.problems().size(), 1);
    QVERIFY2(f.problems()[0].contains(u"ist leer"_s), qPrintable(f.problems()[0]));
}

void TestRunSafety::itemsSharingADestinationKeepEachOthersCopies()
{
    Fixture f;
    f.env.writeFile(u"zweite/z.txt"_s, "Zulu");
    f.addItem(f.src, f.dst, true, false, false); // both straight into dst
    f.addItem(f.env.path(u"zweite/"_s), f.dst, true, false, false);
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    // The union of both sources' files, in the sorted order filesBelow returns.
    const QStringList all{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s, u"z.txt"_s};

    QCOMPARE(f.run(), 0);
    QCOMPARE(filesBelow(f.dst), all);
    QCOMPARE(f.run(), 0);
    QCOMPARE(filesBelow(f.dst), all);
    // With SYNC on, neither item deleted the other's files, so the second run had nothing to copy
    // again.
    QCOMPARE(f.ctx().run.backedUpFiles, 0); // nothing was deleted, so nothing is copied again
}

void TestRunSafety::deletedFilesGoWhenNoItemHasThem()
{
    Fixture f;
    f.env.writeFile(u"zweite/z.txt"_s, "Zulu");
    f.addItem(f.src, f.dst, true, false, false);
    f.addItem(f.env.path(u"zweite/"_s), f.dst, true, false, false);
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    QVERIFY(QFile::remove(f.src + u"a.txt"_s));
    QVERIFY(QFile::remove(f.env.path(u"zweite/z.txt"_s)));
    f.env.writeFile(u"zweite/y.txt"_s, "Yankee"); // keeps the second source from being empty

    QCOMPARE(f.run(), 0);
    // a.txt and z.txt are gone because no item still has them; y.txt has been copied in.
    QCOMPARE(filesBelow(f.dst), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"y.txt"_s}));
}

void TestRunSafety::sourceAndDestinationInsideEachOther_data()
{
    QTest::addColumn<QString>("source");      // relative to the test folder
    QTest::addColumn<QString>("destination"); // relative to the test folder
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("deleteDestinationFirst");
    QTest::addRow("source inside its direct destination") << u"dst/src/"_s << u"dst/"_s << true << false;
    // Rows with deleteDestinationFirst also turn on DELDEST, to show that even that option deletes
    // nothing when the places overlap.
    QTest::addRow("the same, spelled with ./") << u"dst/src/"_s << u"dst/./"_s << true << true;
    QTest::addRow("the same, spelled with //") << u"dst//src/"_s << u"dst/"_s << true << false;
    // link-to-dst is the symbolic link to dst that the test makes before adding the item.
    QTest::addRow("destination through a link") << u"dst/src/"_s << u"link-to-dst/"_s << true << true;
    QTest::addRow("source through a link, mirrored") << u"link-to-dst/src/"_s << u"dst/"_s << false << true;
    // The .. step resolves this destination to dst/src/Sicherung, a folder inside the source.
    QTest::addRow("destination inside the source") << u"dst/src/"_s << u"dst/src/../src/Sicherung/"_s << false << false;
    QTest::addRow("equal through a link") << u"dst/src/"_s << u"link-to-dst/src"_s << true << true;
}

void TestRunSafety::sourceAndDestinationInsideEachOther()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, direct);
    QFETCH(bool, deleteDestinationFirst);
    Fixture f;
    // eigen.txt belongs to the source; alt.txt lies where the last row's destination resolves;
    // neither may change.
    f.env.writeFile(u"dst/src/eigen.txt"_s, "mine");
    f.env.writeFile(u"dst/src/Sicherung/alt.txt"_s, "old");
    QVERIFY(QFile::link(f.env.path(u"dst"_s), f.env.path(u"link-to-dst"_s)));
    f.addItem(f.env.path(source), f.env.path(destination), true, false, !direct);
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    if (deleteDestinationFirst)
        setTaskProperty(f.table(), u"DELDEST"_s, u"1"_s);

    // Every spelling is caught: the run fails, the whole dst tree is unchanged and the single
    // problem names item #1.
    QCOMPARE(f.run(), 1);
    QCOMPARE(filesBelow(f.env.path(u"dst"_s)), (QStringList{u"src/Sicherung/alt.txt"_s, u"src/eigen.txt"_s}));
    QCOMPARE(f.problems().size(), 1);
    QVERIFY2(f.problems()[0].contains(u"#1"_s), qPrintable(f.problems()[0]));
}

void TestRunSafety::deleteDestinationFirstSparesAnotherItemsSource()
{
    Fixture f;
    // The second item reads from a folder that the first item's "delete destination first" would empty.
    f.env.writeFile(u"dst/Docs/fremd.txt"_s, "another item's source");
    f.addItem(f.src, f.dst, true, false, false);
    // This item's source lies inside the first item's destination.
    f.addItem(f.dst + u"Docs/"_s, f.env.path(u"zweites-ziel/"_s));
    setTaskProperty(f.table(), u"DELDEST"_s, u"1"_s);

    f.run();
    // The other item's source file survives, and the run reports that the destination is not
    // deleted.
    QCOMPARE(TestEnv::readFile(f.dst + u"Docs/fremd.txt"_s), "another item's source"_ba);
    QVERIFY(f.problems().join(u'\n').contains(u"wird nicht gelöscht"_s));
}

void TestRunSafety::namesDifferingInCaseAreDifferentPlaces()
{
    Fixture f;
    f.env.writeFile(u"Daten/a.txt"_s, "a");
    // Both folders exist and differ only in case; on a case-sensitive file system they are two
    // places, so the item is not refused.
    QVERIFY(QDir().mkpath(f.env.path(u"daten"_s)));
    f.addItem(f.env.path(u"Daten/"_s), f.env.path(u"daten/"_s), true, false, false);

    QCOMPARE(f.run(), 0);
    QCOMPARE(TestEnv::readFile(f.env.path(u"daten/a.txt"_s)), "a"_ba);
}

void TestRunSafety::failedSyncCountsTheItemsFilesAsNotSaved()
{
    Fixture f;
    f.addSourceItem();
    FaultInjection::setHandler([](FaultInjection::Point point, const QString&) {
        // Fails only the sync of the file system with EIO; every other fault point gets 0 and goes
        // through.
        return point == FaultInjection::Point::SyncFileSystem ? EIO : 0;
    });
    // Clears the handler even when a check returns early, so later tests run without the fault.
    const auto reset = qScopeGuard([] { FaultInjection::setHandler({}); });

    QCOMPARE(f.run(), 1);
    // Since the sync failed, all three files of the source count as failed and none as backed up.
    QCOMPARE(f.ctx().run.backedUpFiles, 0);
    QCOMPARE(f.ctx().run.failedFiles, 3);
    QCOMPARE(f.problems().size(), 1);
    // The problem carries the system's text for EIO.
    QVERIFY2(f.problems()[0].contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(f.problems()[0]));
}

void TestRunSafety::destinationWrittenByAnotherRunIsLeftAlone()
{
    Fixture f;
    f.addSourceItem();
    // A second item with its own destination, which no lock blocks.
    f.addItem(f.src + u"Docs/"_s, f.env.path(u"anderes-ziel/"_s));
    {
        // Another process writes into dst, spelled differently there.
        BackupPlaceLocks other;
        // An empty string means the lock was taken; dst is spelled with ./ so the run must
        // recognise the same place in another spelling.
        QCOMPARE(other.lockFolder(f.dst + u"./"_s), QString());
        QCOMPARE(f.run(), 1);
        QCOMPARE(filesBelow(f.dst), QStringList());
        // The locked destination stops only its own item; the other item still copied its two
        // files.
        QCOMPARE(filesBelow(f.env.path(u"anderes-ziel"_s)).size(), 2); // the other item ran
        QCOMPARE(f.problems().size(), 1);
        QVERIFY2(f.problems()[0].contains(u"andere Sicherung"_s), qPrintable(f.problems()[0]));
    }
    // other was destroyed at the end of the block, which released its lock, so this run backs up
    // all three files.
    QCOMPARE(f.run(), 0); // the lock is gone with the other run
    QCOMPARE(filesBelow(f.dst).size(), 3);
}

void TestRunSafety::systemFileSystemsAreNoSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addRow("proc folder") << u"/proc/self/"_s;
    QTest::addRow("proc file") << u"/proc/self/status"_s;
    QTest::addRow("sysfs") << u"/sys/kernel/"_s;
    QTest::addRow("through a link") << u"link-to-proc/self/"_s;
}

void TestRunSafety::systemFileSystemsAreNoSources()
{
    QFETCH(QString, source);
    Fixture f;
    // The sysfs rows are skipped where /sys/kernel is not a pseudo file system; the proc rows
    // always run.
    if (MountTable::isPseudoFileSystem(MountTable().fileSystemTypeOf(u"/sys/kernel"_s)) == false &&
        source.startsWith(u"/sys"_s))
        QSKIP("no sysfs mounted here");
    // The link is made for every row, though only the link row uses it.
    QVERIFY(QFile::link(u"/proc"_s, f.env.path(u"link-to-proc"_s)));
    // Absolute rows are used as they are; the others are relative to the test folder.
    f.addItem(source.startsWith(u'/') ? source : f.env.path(source), f.dst);

    // The run fails, nothing reaches the destination, and the single problem names a system file
    // system.
    QCOMPARE(f.run(), 1);
    QCOMPARE(filesBelow(f.dst), QStringList());
    QCOMPARE(f.problems().size(), 1);
    QVERIFY2(f.problems()[0].contains(u"Systemdateisystem"_s), qPrintable(f.problems()[0]));
}

void TestRunSafety::systemFileSystemsAreNoDestinations_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message");
    // A disc writer path gets its own message rather than the system file system one.
    QTest::addRow("disc writer") << u"/dev/sr7/Backup/"_s << u"noch nicht unterstützt"_s;
    QTest::addRow("device folder") << u"/dev/qvsafe-test/Backup/"_s << u"Systemdateisystem"_s;
    QTest::addRow("through a link") << u"link-to-dev/qvsafe-test/"_s << u"Systemdateisystem"_s;
    QTest::addRow("proc") << u"/proc/self/qvsafe-test/"_s << u"Systemdateisystem proc"_s;
}

// A run as root could make folders in the device file system and report success: nothing is written there.
void TestRunSafety::systemFileSystemsAreNoDestinations()
{
    QFETCH(QString, destination);
    QFETCH(QString, message);
    // Folders the run might create under /dev; existing ones make the test skip, so the cleanup
    // never removes a real entry.
    const QStringList made{u"/dev/sr7"_s, u"/dev/qvsafe-test"_s};
    for (const QString& folder : made)
        if (QFileInfo::exists(folder))
            QSKIP("a device of the test's name exists here");
    // Removes whatever the run made there, even when a check fails first.
    const auto removeMade = qScopeGuard([&] {
        for (const QString& folder : made)
            QDir(folder).removeRecursively();
    });
    Fixture f;
    QVERIFY(QFile::link(u"/dev"_s, f.env.path(u"link-to-dev"_s)));
    f.addItem(f.src, destination.startsWith(u'/') ? destination : f.env.path(destination));

    QCOMPARE(f.run(), 1);
    // None of these folders may exist after the run, so nothing was written to the device file
    // system.
    for (const QString& folder : made)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    QCOMPARE(f.problems().size(), 1);
    QVERIFY2(f.problems()[0].contains(message), qPrintable(f.problems()[0]));
}

QTEST_GUILESS_MAIN(TestRunSafety)
#include "tst_runsafety.moc"
