// Disks that are mounted inside a source, or are the source, and are not plugged in at a later run: removing
// deleted files and "delete the destination first" never take their copies, and the user is told.
#include "FaultRun.h"
#include "MountedTmpfs.h"
#include "store/JobProperties.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// How the folder of the disk looks at the second run.
enum class Later { Unmounted, MountPointRemoved, EmptiedByUser };

// Applies later to the disk's folder: the file system taken away (its folder removed too, as some mounters do),
// or, with the disk still there or none, everything in the folder deleted by the user.
void makeLater(Later later, const QString& folder, MountedTmpfs* disk)
{
    if (later == Later::EmptiedByUser) {
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(folder + u'/' + name).isDir() ? QDir(folder + u'/' + name).removeRecursively()
                                                            : QFile::remove(folder + u'/' + name));
        return;
    }
    disk->unmount();
    if (later == Later::MountPointRemoved)
        QVERIFY(QDir().rmdir(folder));
}

qint32 addItem(FaultRun& f, const QString& from, const QString& to, bool storeDirect)
{
    JobItem item;
    item.backupFrom = from;
    item.backupTo = to;
    item.includeSubFolders = true;
    item.checked = true;
    item.preservePath = !storeDirect;
    return JobItems::addItem(*f.ctx().job.table, item);
}
} // namespace

class TestUnpluggedMedia : public QObject {
    Q_OBJECT

private slots:
    void diskInsideTheSourceKeepsItsCopies_data();
    void diskInsideTheSourceKeepsItsCopies();
    void deleteDestinationFirstSparesAnUnpluggedSource_data();
    void deleteDestinationFirstSparesAnUnpluggedSource();
};

void TestUnpluggedMedia::diskInsideTheSourceKeepsItsCopies_data()
{
    QTest::addColumn<Later>("later");
    QTest::addRow("disk unmounted, its mount point stays") << Later::Unmounted;
    QTest::addRow("disk unmounted, its mount point removed") << Later::MountPointRemoved;
    QTest::addRow("folder emptied, no disk") << Later::EmptiedByUser;
}

// A disk mounted at src/photos, backed up with remove-deleted: with the disk away, its copies stay and the run
// says so once (a warning: the run does not end as "completed"); a file deleted elsewhere in the source still
// goes from the backup.
void TestUnpluggedMedia::diskInsideTheSourceKeepsItsCopies()
{
    QFETCH(Later, later);
    FaultRun f;
    std::optional<MountedTmpfs> disk;
    if (later != Later::EmptiedByUser) {
        disk.emplace(f.src + u"photos"_s, u"size=1m"_s);
        if (!disk->mounted())
            QSKIP(qPrintable(disk->whyNot()));
    } else {
        QDir().mkpath(f.src + u"photos"_s);
    }
    FaultRun::writeFile(f.src + u"photos/urlaub.jpg"_s, "jpeg", 10);
    FaultRun::writeFile(f.src + u"photos/2023/fest.jpg"_s, "jpeg", 20);
    FaultRun::writeFile(f.src + u"brief.txt"_s, "brief", 30);
    FaultRun::writeFile(f.src + u"weg.txt"_s, "weg", 40);
    const QString dst = f.env.path(u"dst/"_s);
    addItem(f, f.src, dst, true);
    setTaskProperty(*f.ctx().job.table, u"SYNC"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    QCOMPARE(FaultRun::filesBelow(dst),
             (QStringList{u"brief.txt"_s, u"photos/2023/fest.jpg"_s, u"photos/urlaub.jpg"_s, u"weg.txt"_s}));

    makeLater(later, f.src + u"photos"_s, disk ? &*disk : nullptr);
    QVERIFY(QFile::remove(f.src + u"weg.txt"_s));

    QCOMPARE(f.run(), 1);
    QCOMPARE(FaultRun::filesBelow(dst), (QStringList{u"brief.txt"_s, u"photos/2023/fest.jpg"_s, u"photos/urlaub.jpg"_s}));
    const QStringList problems = f.problems();
    QCOMPARE(problems, QStringList{problems.value(0)});
    QVERIFY2(problems[0].startsWith(u"1 Ordner der Quelle sind leer oder ihr Datenträger ist nicht eingehängt"_s) &&
                 problems[0].endsWith(f.src + u"photos/"_s),
             qPrintable(problems[0]));
}

void TestUnpluggedMedia::deleteDestinationFirstSparesAnUnpluggedSource_data()
{
    QTest::addColumn<QString>("diskAt"); // relative to the source; empty: the source itself
    QTest::addColumn<bool>("storeDirect");
    QTest::addColumn<Later>("later");
    QTest::addColumn<QString>("said");
    QTest::addRow("the source's own disk unmounted")
        << QString() << false << Later::Unmounted << u"Die Quelle #1 kann nicht gefunden werden"_s;
    QTest::addRow("the source emptied") << QString() << false << Later::EmptiedByUser << u"Die Quelle #1 ist leer"_s;
    QTest::addRow("a disk in the source unmounted")
        << u"photos"_s << true << Later::Unmounted << u"1 Ordner der Quelle sind leer"_s;
}

// "Delete the destination first" with the source's disk away: the backup stays whole, and the user is told.
void TestUnpluggedMedia::deleteDestinationFirstSparesAnUnpluggedSource()
{
    QFETCH(QString, diskAt);
    QFETCH(bool, storeDirect);
    QFETCH(Later, later);
    QFETCH(QString, said);
    FaultRun f;
    const QString source = f.env.path(u"disk/"_s);
    MountedTmpfs disk(source + diskAt, u"size=1m"_s);
    if (later != Later::EmptiedByUser && !disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    FaultRun::writeFile(disk.path() + u"/bild.jpg"_s, "jpeg", 10);
    FaultRun::writeFile(disk.path() + u"/Alben/album.txt"_s, "album", 20);
    if (!diskAt.isEmpty())
        FaultRun::writeFile(source + u"Texte/brief.txt"_s, "brief", 30);
    const QString dst = f.env.path(u"dst/"_s);
    addItem(f, source, dst, storeDirect);
    setTaskProperty(*f.ctx().job.table, u"DELDEST"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    const QStringList backedUp = FaultRun::filesBelow(dst);
    QCOMPARE(backedUp.size(), diskAt.isEmpty() ? 2 : 3);

    makeLater(later, disk.path(), &disk);

    f.run();
    QCOMPARE(FaultRun::filesBelow(dst), backedUp);
    const QStringList problems = f.problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(said), qPrintable(problems[0]));
}

QTEST_GUILESS_MAIN(TestUnpluggedMedia)
#include "tst_unpluggedmedia.moc"
