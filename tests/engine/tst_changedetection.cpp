#include "engine/ChangeDetection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The local change test: times to the nanosecond, the one-minute window with sizes, the one-hour shift.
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
    void compare_data()
    {
        QTest::addColumn<qint64>("offsetNs"); // copy's time minus source's time
        QTest::addColumn<qint64>("copySize"); // source has 100 bytes
        QTest::addColumn<bool>("zipped");
        QTest::addColumn<bool>("unchanged");
        constexpr qint64 s = 1000000000;
        QTest::addRow("equal times, other size") << qint64(0) << qint64(7) << false << true;
        QTest::addRow("1 ns apart, other size") << qint64(1) << qint64(7) << false << false;
        QTest::addRow("1 ns apart, same size") << qint64(-1) << qint64(100) << false << true;
        QTest::addRow("2 s apart (FAT), same size") << 2 * s << qint64(100) << false << true;
        QTest::addRow("60 s apart, same size") << -60 * s << qint64(100) << false << true;
        QTest::addRow("61 s apart, same size") << 61 * s << qint64(100) << false << false;
        QTest::addRow("one hour later, other size") << 3600 * s << qint64(7) << false << true;
        QTest::addRow("one hour earlier and a half second") << -(3600 * s + s / 2) << qint64(100) << false << true;
        QTest::addRow("3601 s apart") << 3601 * s << qint64(100) << false << false;
        QTest::addRow("a day apart") << 86400 * s << qint64(100) << false << false;
        QTest::addRow("zipped copy in the minute window") << 2 * s << qint64(100) << true << false;
        QTest::addRow("zipped copy with equal time") << qint64(0) << qint64(7) << true << true;
    }
    void compare()
    {
        QFETCH(qint64, offsetNs);
        QFETCH(qint64, copySize);
        QFETCH(bool, zipped);
        QFETCH(bool, unchanged);
        const qint64 base = qint64(1700000000) * 1000000000 + 123456789;
        const QString source = make(u"source"_s, 100, base);
        const QString copy = make(u"copy"_s, copySize, base + offsetNs);
        QCOMPARE(fctLocalFileIstGleich(source, copy, zipped), unchanged);
    }

    void missingFilesMeanChanged()
    {
        const QString source = make(u"s2"_s, 1, 1000000000);
        QVERIFY(!fctLocalFileIstGleich(source, dir.filePath(u"none"_s), false));
        QVERIFY(!fctLocalFileIstGleich(dir.filePath(u"none"_s), source, false));
        QVERIFY(!fctLocalFileIstGleich(source, dir.path(), false)); // a folder in the copy's place
    }
};

QTEST_GUILESS_MAIN(TestChangeDetection)
#include "tst_changedetection.moc"
