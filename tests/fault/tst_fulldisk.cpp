#include "FaultRun.h"
#include "MountedTmpfs.h"
#include "engine/HistorizedVersions.h"
#include "engine/ZipComponent.h"

#include <QtTest>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
QByteArray filled(qsizetype size, char c)
{
    return QByteArray(size, c);
}

// Bytes that do not compress.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Fails the call at point with ENOSPC when its path ends with name.
void failWhenFull(FaultInjection::Point failing, const QString& name)
{
    FaultInjection::setHandler([failing, name](FaultInjection::Point point, const QString& path) {
        return point == failing && path.endsWith(name) ? ENOSPC : 0;
    });
}
} // namespace

// A destination that runs full while a copy is written, an old copy historized, or a folder created: the
// backup keeps what it had, nothing half-written remains, and where the destination allows it the oldest
// generation makes room.
class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void fullWhileHistorizingKeepsTheOldCopy_data()
    {
        QTest::addColumn<int>("point");
        QTest::addRow("renaming the old copy") << int(FaultInjection::Point::Rename);
        QTest::addRow("putting the new copy in its place") << int(FaultInjection::Point::ReplaceCopy);
    }
    void fullWhileHistorizingKeepsTheOldCopy()
    {
        QFETCH(int, point);
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Bericht.txt"_s, "alt", 100);
        f.addItem(f.src, dst, true);
        QCOMPARE(f.run(), 0);
        FaultRun::writeFile(f.src + u"Bericht.txt"_s, "neu", 200);

        failWhenFull(FaultInjection::Point(point), u"/Bericht.txt"_s);
        QCOMPARE(f.run(), 2);
        QCOMPARE(f.problems().size(), 1);
        QVERIFY2(f.problems()[0].startsWith(u"Konnte nicht kopiert werden:\r\n"_s + f.src + u"Bericht.txt"_s),
                 qPrintable(f.problems()[0]));
        // The old copy is still the current one, under its own name; no version, no part file.
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"Bericht.txt"_s});
        QCOMPARE(TestEnv::readFile(dst + u"Bericht.txt"_s), "alt"_ba);

        FaultInjection::setHandler({});
        QCOMPARE(f.run(), 0);
        const QStringList files = FaultRun::filesBelow(dst);
        QCOMPARE(files.size(), 2);
        QCOMPARE(TestEnv::readFile(dst + u"Bericht.txt"_s), "neu"_ba);
        QVERIFY(fctIsHistorisizedItem_WithoutCheck(dst + files[1])); // "Bericht_<stamp>.txt"
        QCOMPARE(TestEnv::readFile(dst + files[1]), "alt"_ba);
    }

    // A real 1 MiB file system holding two older generations of 400 KB: the new one fits only when the
    // oldest goes.
    void fullDiskFreesTheOldestGeneration_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("counterFile");
        QTest::addColumn<QString>("oldest");
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("current");
        // The clock stands on Friday, 15 March 2024.
        QTest::addRow("week day with freeup")
            << u"[dddd freeup]"_s << QByteArray() << u"Montag"_s << u"Dienstag"_s << u"Freitag"_s;
        QTest::addRow("endless numbers") << u"[1-x]"_s << "2\n"_ba << u"1"_s << u"2"_s << u"3"_s;
        QTest::addRow("generational with freeup") << u"[generationalbackup freeup]"_s << "0\nmonth=3\n"_ba
                                                  << u"1 - Montag"_s << u"2 - Dienstag"_s << u"5 - Freitag Nr. 1"_s;
    }
    void fullDiskFreesTheOldestGeneration()
    {
        QFETCH(QString, variable);
        QFETCH(QByteArray, counterFile);
        QFETCH(QString, oldest);
        QFETCH(QString, older);
        QFETCH(QString, current);
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"klein"_s), u"size=1m"_s);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString root = disk.path() + u'/';
        FaultRun::writeFile(root + oldest + u"/daten.bin"_s, filled(400 << 10, 'o'), 0);
        FaultRun::writeFile(root + older + u"/daten.bin"_s, filled(400 << 10, 'm'), 0);
        FaultRun::setModified(root + oldest, 1000);
        FaultRun::setModified(root + older, 2000);
        if (!counterFile.isEmpty())
            FaultRun::writeFile(root + u"variables.backupinfo"_s, counterFile, 0);
        const QByteArray content = filled(400 << 10, 'n');
        FaultRun::writeFile(f.src + u"daten.bin"_s, content, 3000);
        f.addItem(f.src, root + variable);

        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QVERIFY(!QFileInfo::exists(root + oldest));
        QCOMPARE(TestEnv::readFile(root + older + u"/daten.bin"_s), filled(400 << 10, 'm'));
        QCOMPARE(TestEnv::readFile(root + current + u"/daten.bin"_s), content);
        QCOMPARE(FaultRun::filesBelow(root + current), QStringList{u"daten.bin"_s});
    }

    // A zipped item on a real 1 MiB file system that holds an older generation of 600 KB: the 500 KB archive
    // does not fit. Without the free-up it is reported and nothing of it remains; with it the oldest generation
    // makes room.
    void fullDiskWhilePacking_data()
    {
        QTest::addColumn<bool>("freeUp");
        QTest::addRow("without free-up") << false;
        QTest::addRow("with free-up") << true;
    }
    void fullDiskWhilePacking()
    {
        QFETCH(bool, freeUp);
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"klein"_s), u"size=1m"_s);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString root = disk.path() + u'/';
        FaultRun::writeFile(root + u"Montag/daten.bin.zip"_s, filled(600 << 10, 'o'), 0);
        FaultRun::setModified(root + u"Montag"_s, 1000);
        const QByteArray content = noise(500 << 10);
        FaultRun::writeFile(f.src + u"daten.bin"_s, content, 3000);
        f.addItem(f.src, root + (freeUp ? u"[dddd freeup]"_s : u"[dddd]"_s), false, true);

        if (freeUp) {
            QCOMPARE(f.run(), 0);
            QCOMPARE(f.problems(), QStringList());
            QVERIFY(!QFileInfo::exists(root + u"Montag"_s));
            QCOMPARE(FaultRun::filesBelow(root + u"Freitag"_s), QStringList{u"daten.bin.zip"_s});
            ZipComponent zip;
            zip.open(root + u"Freitag/daten.bin.zip"_s);
            QCOMPARE(zip.entrySize(1), qint64(content.size()));
        } else {
            QCOMPARE(f.run(), 2);
            QCOMPARE(f.problems().size(), 1);
            QVERIFY2(f.problems()[0].contains(f.src + u"daten.bin"_s), qPrintable(f.problems()[0]));
            QCOMPARE(FaultRun::filesBelow(root + u"Freitag"_s), QStringList());
            QCOMPARE(FaultRun::filesBelow(root + u"Montag"_s), QStringList{u"daten.bin.zip"_s});
            QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::Files), QStringList());
        }
    }

    // A file system without a free inode: the first folder of the new generation cannot be created until the
    // oldest generation goes.
    void folderCreationFreesTheOldestGeneration()
    {
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"voll"_s), u"size=1m,nr_inodes=64"_s);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString root = disk.path() + u'/';
        FaultRun::writeFile(root + u"Dienstag/a.txt"_s, "Dienstag", 0);
        for (int i = 0;; ++i) { // the oldest generation takes every inode that is left
            QDir().mkpath(root + u"Montag"_s);
            QFile filler(root + u"Montag/%1"_s.arg(i));
            if (!filler.open(QIODevice::WriteOnly))
                break;
        }
        FaultRun::setModified(root + u"Montag"_s, 1000);
        FaultRun::setModified(root + u"Dienstag"_s, 2000);
        FaultRun::writeFile(f.src + u"a/b/c.txt"_s, "neu", 3000);
        f.addItem(f.src, root + u"[dddd freeup]"_s);

        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QVERIFY(!QFileInfo::exists(root + u"Montag"_s));
        QCOMPARE(TestEnv::readFile(root + u"Dienstag/a.txt"_s), "Dienstag"_ba);
        QCOMPARE(FaultRun::filesBelow(root + u"Freitag"_s), QStringList{u"a/b/c.txt"_s});
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
