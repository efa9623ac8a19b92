#include "engine/ChangeDetection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The local change test: times as exact as the destination keeps them, FAT's two seconds and its one-hour shift;
// and the test of symbolic links.
class TestChangeDetection : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString make(const QString& name, qint64 size, qint64 mtimeNs)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot write fixture");
        file.close();
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(mtimeNs / 1000000000), long(mtimeNs % 1000000000)}};
        if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
            qFatal("cannot set time");
        return path;
    }

private slots:
    // The copy's time as the destination's file system keeps it: exactly (ext4, tmpfs), cut to whole seconds
    // (ext3) or to 100 ns (SMB), or moved by up to two seconds and kept as local time (FAT).
    void compare_data()
    {
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<qint64>("offsetNs"); // copy's time minus source's time (source: ...123456789 ns)
        QTest::addColumn<qint64>("copySize"); // source has 100 bytes
        QTest::addColumn<bool>("zipped");
        QTest::addColumn<bool>("unchanged");
        constexpr qint64 s = 1000000000;
        const QString ext4 = u"ext4"_s;
        const QString fat = u"vfat"_s;
        QTest::addRow("equal times, other size") << ext4 << qint64(0) << qint64(7) << false << true;
        QTest::addRow("1 ns apart, same size") << ext4 << qint64(-1) << qint64(100) << false << false;
        QTest::addRow("30 s apart, same size") << ext4 << -30 * s << qint64(100) << false << false;
        QTest::addRow("60 s apart, same size") << ext4 << 60 * s << qint64(100) << false << false;
        QTest::addRow("2 s apart, same size") << ext4 << 2 * s << qint64(100) << false << false;
        QTest::addRow("one hour later, same size") << ext4 << 3600 * s << qint64(100) << false << false;
        QTest::addRow("an unknown file system") << u"neufs"_s << qint64(-1) << qint64(100) << false << false;
        QTest::addRow("ext3: cut to the second") << u"ext3"_s << qint64(-123456789) << qint64(100) << false << true;
        QTest::addRow("ext3: cut, other size") << u"ext3"_s << qint64(-123456789) << qint64(7) << false << false;
        QTest::addRow("ext3: a second earlier") << u"ext3"_s << -s - 123456789 << qint64(100) << false << false;
        QTest::addRow("SMB: cut to 100 ns") << u"cifs"_s << qint64(-89) << qint64(100) << false << true;
        QTest::addRow("SMB: cut to the second") << u"cifs"_s << qint64(-123456789) << qint64(100) << false << false;
        QTest::addRow("FAT: 2 s apart, same size") << fat << 2 * s << qint64(100) << false << true;
        QTest::addRow("FAT: 2 s apart, other size") << fat << -2 * s << qint64(7) << false << false;
        QTest::addRow("FAT: 3 s apart, same size") << fat << 3 * s << qint64(100) << false << false;
        QTest::addRow("FAT: 60 s apart, same size") << fat << -60 * s << qint64(100) << false << false;
        QTest::addRow("FAT: one hour later") << fat << 3600 * s << qint64(100) << false << true;
        QTest::addRow("FAT: one hour earlier and a second") << fat << -3601 * s << qint64(100) << false << true;
        QTest::addRow("FAT: one hour later, other size") << fat << 3600 * s << qint64(7) << false << false;
        QTest::addRow("FAT: 3603 s apart") << fat << 3603 * s << qint64(100) << false << false;
        QTest::addRow("exFAT through fuse") << u"fuseblk"_s << s << qint64(100) << false << true;
        QTest::addRow("FAT: zipped copy that is no archive") << fat << 2 * s << qint64(100) << true << false;
        QTest::addRow("zipped copy with equal time") << ext4 << qint64(0) << qint64(7) << true << true;
    }
    void compare()
    {
        QFETCH(QString, fsType);
        QFETCH(qint64, offsetNs);
        QFETCH(qint64, copySize);
        QFETCH(bool, zipped);
        QFETCH(bool, unchanged);
        const qint64 base = qint64(1700000000) * 1000000000 + 123456789;
        const QString source = make(u"source"_s, 100, base);
        const QString copy = make(u"copy"_s, copySize, base + offsetNs);
        QCOMPARE(localFileIsEqual(source, copy, zipped, CopyTimes::ofFileSystem(fsType)), unchanged);
    }

    void missingFilesMeanChanged()
    {
        const QString source = make(u"s2"_s, 1, 1000000000);
        QVERIFY(!localFileIsEqual(source, dir.filePath(u"none"_s), false, {}));
        QVERIFY(!localFileIsEqual(dir.filePath(u"none"_s), source, false, {}));
        QVERIFY(!localFileIsEqual(source, dir.path(), false, {})); // a folder in the copy's place
    }

    // A symbolic link's copy is current only when it is a link with the same target text; nothing is followed.
    void linkCopies_data()
    {
        QTest::addColumn<QString>("copyKind");
        QTest::addColumn<bool>("unchanged");
        QTest::addRow("link with the same target") << u"same"_s << true;
        QTest::addRow("link to elsewhere") << u"elsewhere"_s << false;
        QTest::addRow("a file at the copy's place") << u"file"_s << false;
        QTest::addRow("no copy") << u"none"_s << false;
    }
    void linkCopies()
    {
        QFETCH(QString, copyKind);
        QFETCH(bool, unchanged);
        const QString link = dir.filePath(u"link-"_s + copyKind);
        const QString copy = dir.filePath(u"copy-"_s + copyKind);
        QVERIFY(QFile::link(u"../../etc/passwd"_s, link));
        if (copyKind == u"same"_s)
            QVERIFY(QFile::link(u"../../etc/passwd"_s, copy));
        else if (copyKind == u"elsewhere"_s)
            QVERIFY(QFile::link(u"../etc/passwd"_s, copy));
        else if (copyKind == u"file"_s)
            make(u"copy-file"_s, 3, 0);
        QCOMPARE(isCurrentLinkCopy(link, copy), unchanged);
    }

    // A file whose copy's place holds a link to a file of the same time and size: the link is no copy.
    void linkAtTheCopysPlaceMeansChanged()
    {
        const QString source = make(u"s3"_s, 5, 1000000000);
        const QString twin = make(u"twin"_s, 5, 1000000000);
        const QString copy = dir.filePath(u"copy-link"_s);
        QVERIFY(QFile::link(twin, copy));
        QVERIFY(localFileIsEqual(source, twin, false, {}));
        QVERIFY(!localFileIsEqual(source, copy, false, {}));
    }
};

QTEST_GUILESS_MAIN(TestChangeDetection)
#include "tst_changedetection.moc"
