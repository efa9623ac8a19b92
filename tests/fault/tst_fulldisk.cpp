#include "FaultRun.h"
#include "MountedTmpfs.h"
#include "engine/HistorizedVersions.h"
#include "engine/ZipComponent.h"
#include "platform/PrivateFolder.h"
#include "engine/BackupSet.h"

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
        QTest::addColumn<bool>("driveFull");
        // The version cannot be made: a failed file.
        QTest::addRow("renaming the old copy") << int(FaultInjection::Point::Rename) << false;
        // The new copy does not fit: the drive-full question.
        QTest::addRow("putting the new copy in its place") << int(FaultInjection::Point::ReplaceCopy) << true;
    }
    void fullWhileHistorizingKeepsTheOldCopy()
    {
        QFETCH(int, point);
        QFETCH(bool, driveFull);
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Bericht.txt"_s, "alt", 100);
        f.addItem(f.src, dst, true);
        QCOMPARE(f.run(), 0);
        FaultRun::writeFile(f.src + u"Bericht.txt"_s, "neu", 200);

        failWhenFull(FaultInjection::Point(point), u"/Bericht.txt"_s);
        if (driveFull) {
            f.env.ui.queueAnswer(vb::Cancel); // stop
            QCOMPARE(f.run(), 1);
            QCOMPARE(f.problems(), QStringList());
            QCOMPARE(f.env.ui.boxes.size(), 1);
            QVERIFY2(f.env.ui.boxes[0].text.contains(f.src + u"Bericht.txt"_s), qPrintable(f.env.ui.boxes[0].text));
        } else {
            QCOMPARE(f.run(), 2);
            QCOMPARE(f.problems().size(), 1);
            QVERIFY2(f.problems()[0].startsWith(u"Konnte nicht kopiert werden:\r\n"_s + f.src + u"Bericht.txt"_s),
                     qPrintable(f.problems()[0]));
        }
        // The old copy is still the current one, under its own name; no version, no part file.
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"Bericht.txt"_s});
        QCOMPARE(TestEnv::readFile(dst + u"Bericht.txt"_s), "alt"_ba);

        FaultInjection::setHandler({});
        QCOMPARE(f.run(), 0);
        const QStringList files = FaultRun::filesBelow(dst);
        QCOMPARE(files.size(), 2);
        QCOMPARE(TestEnv::readFile(dst + u"Bericht.txt"_s), "neu"_ba);
        QVERIFY(isHistorizedCopyName(dst + files[1])); // "Bericht_<stamp>.txt"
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
            f.env.ui.queueAnswer(vb::Cancel); // the drive-full question: stop
            QCOMPARE(f.run(), 1);
            QCOMPARE(f.env.ui.boxes.size(), 1);
            QVERIFY2(f.env.ui.boxes[0].text.contains(f.src + u"daten.bin"_s), qPrintable(f.env.ui.boxes[0].text));
            QCOMPARE(FaultRun::filesBelow(root + u"Freitag"_s), QStringList());
            QCOMPARE(FaultRun::filesBelow(root + u"Montag"_s), QStringList{u"daten.bin.zip"_s});
            QCOMPARE(QDir(PrivateFolder::processFolder()).entryList(QDir::Files), QStringList());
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

    // A real 1 MiB file system and a source of 2.5 MB, without free-up: the full disk is told once (asked where a
    // person can answer, in the message window of a "/silent" run), the run stops and fails, and every file copied
    // before is complete.
    void fullDiskStopsTheRunWithOneMessage_data()
    {
        QTest::addColumn<bool>("silentSwitch");
        QTest::addColumn<QString>("variable");
        QTest::addRow("asked") << false << QString();
        QTest::addRow("started with /silent") << true << QString();
        QTest::addRow("free-up with nothing to delete") << false << u"[dddd freeup]/"_s;
    }
    void fullDiskStopsTheRunWithOneMessage()
    {
        QFETCH(bool, silentSwitch);
        QFETCH(QString, variable);
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"klein"_s), u"size=1m"_s);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString dst = disk.path() + u"/Sicherung/"_s;
        for (int i = 0; i < fullDiskFiles; ++i)
            FaultRun::writeFile(f.src + u"f%1.bin"_s.arg(i, 2, 10, QChar(u'0')), noise(64 << 10), i);
        f.addItem(f.src, dst + variable);
        f.ctx().run.silentSwitch = silentSwitch;
        if (!silentSwitch)
            f.env.ui.queueAnswer(vb::Cancel); // "stop"

        QCOMPARE(f.run(), 1);
        const QString full = u"Der Datenträger "_s + disk.path() + u" ist voll."_s;
        QStringList told;
        for (const ScriptedUi::Box& box : std::as_const(f.env.ui.boxes))
            told << box.text;
        told << f.problems();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(full), qPrintable(told[0]));
        if (silentSwitch)
            QVERIFY2(told[0].endsWith(u"Der Pfad wurde nicht weiter gesichert."_s), qPrintable(told[0]));
        const RunMessage& end = f.env.ui.runMessages.last();
        QVERIFY2(end.text.contains(u"konnte nicht abgeschlossen werden"_s), qPrintable(end.text));
        expectCompleteCopies(f.src, variable.isEmpty() ? dst : dst + u"Freitag/"_s); // the clock's day
    }

    // A folder of the backup that cannot be created on a full disk: the same one question, and the run stops
    // before any further folder.
    void fullDiskWhileCreatingAFolder()
    {
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        for (const QString& folder : {u"a"_s, u"b"_s, u"c"_s})
            FaultRun::writeFile(f.src + folder + u"/x.txt"_s, "x", 0);
        f.addItem(f.src, dst);
        FaultInjection::setHandler([](FaultInjection::Point point, const QString&) {
            return point == FaultInjection::Point::MakeFolder ? ENOSPC : 0;
        });
        QVERIFY(QDir().mkpath(dst));
        f.env.ui.queueAnswer(vb::Cancel); // stop

        QCOMPARE(f.run(), 1);
        QCOMPARE(f.env.ui.boxes.size(), 1);
        QVERIFY2(f.env.ui.boxes[0].text.contains(u" ist voll."_s), qPrintable(f.env.ui.boxes[0].text));
        QCOMPARE(f.problems(), QStringList());
        QCOMPARE(FaultRun::filesBelow(dst), QStringList());
    }

    // The real program on the console, as a script or a server starts it: nobody can answer, so the full disk
    // stops the run (no retry for ever), with one message and exit code 1.
    void consoleRunStopsOnAFullDisk()
    {
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"klein"_s), u"size=1m"_s);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString dst = disk.path() + u"/Sicherung/"_s;
        for (int i = 0; i < fullDiskFiles; ++i)
            FaultRun::writeFile(f.src + u"f%1.bin"_s.arg(i, 2, 10, QChar(u'0')), noise(64 << 10), i);
        f.addItem(f.src, dst);
        const QString jobFile = f.env.path(u"Voll.qvb"_s);
        saveBackupSet(f.ctx(), jobFile);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), {u"/start"_s, jobFile, u"--console"_s});
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(err.count(u"ist voll."_s), 1);
        QVERIFY2(!err.contains(u"Konnte nicht kopiert werden"_s), qPrintable(err));
        expectCompleteCopies(f.src, dst);
    }

private:
    static constexpr int fullDiskFiles = 40;

    // Some files of the source were copied before the disk ran full, each of them whole; nothing else is there.
    static void expectCompleteCopies(const QString& src, const QString& dst)
    {
        const QStringList copies = FaultRun::filesBelow(dst);
        QVERIFY2(!copies.isEmpty() && copies.size() < fullDiskFiles, qPrintable(copies.join(u' ')));
        for (const QString& copy : copies)
            QVERIFY2(TestEnv::readFile(dst + copy) == TestEnv::readFile(src + copy), qPrintable(copy));
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
