#include "FaultRun.h"
#include "MountedTmpfs.h"
#include "engine/ZipComponent.h"

#include <QtTest>

#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 TwoChunks = 6 << 20; // the copy reads 4 MiB per chunk

// Runs action on the chunks of the copy whose place ends with name: the n-th chunk only, or from it on.
void atChunk(const QString& name, int n, bool fromThenOn, std::function<void()> action)
{
    auto count = std::make_shared<int>(0);
    FaultInjection::setHandler([=](FaultInjection::Point point, const QString& path) {
        if (point == FaultInjection::Point::CopyChunk && path.endsWith(name)) {
            ++*count;
            if (*count == n || (fromThenOn && *count > n))
                action();
        }
        return 0;
    });
}

void append(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(data);
}

// Writes data at the start of the file through a shared memory mapping, as a database does, and moves the file's
// times to now, as the kernel does when it meets the written pages.
void writeThroughMapping(const QString& path, const QByteArray& data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    void* map = ::mmap(nullptr, size_t(data.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    QVERIFY(map != MAP_FAILED);
    std::memcpy(map, data.constData(), size_t(data.size()));
    ::munmap(map, size_t(data.size()));
    QVERIFY(::futimens(fd, nullptr) == 0);
    ::close(fd);
}
// The content a copy holds: the file itself, or the one entry of a packed copy.
QByteArray copyContent(const QString& copy, bool packed)
{
    if (!packed)
        return TestEnv::readFile(copy);
    ZipComponent zip;
    zip.open(copy);
    QByteArray content;
    zip.readEntry(1, QString(), [&content](const char* data, qint64 size) { content.append(data, size); });
    return content;
}

qint64 modifiedSeconds(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}
} // namespace

// Sources that change, grow, shrink or vanish while they are copied or packed, or are replaced by a link or a pipe
// after the walk listed them: the backup holds only complete versions, and what cannot be copied whole fails.
// A packed copy meets the change while libzip reads the source (the fault point of each read is asked with the
// archive's place).
class TestChangingSources : public QObject {
    Q_OBJECT

private slots:
    // Changed once while it was read: the copy is made again and holds the new version, with its times (the next
    // run finds it current).
    void sourceChangedWhileReadIsCopiedAgain_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<bool>("packed");
        QTest::addRow("written in place") << "write"_ba << false;
        QTest::addRow("grown") << "grow"_ba << false;
        QTest::addRow("shrunk") << "shrink"_ba << false;
        QTest::addRow("written through a mapping") << "map"_ba << false;
        QTest::addRow("packed, written in place") << "write"_ba << true;
        QTest::addRow("packed, grown") << "grow"_ba << true;
        QTest::addRow("packed, written through a mapping") << "map"_ba << true;
    }
    void sourceChangedWhileReadIsCopiedAgain()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, packed);
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        const QString copyName = packed ? u"daten.bin.zip"_s : u"daten.bin"_s;
        const QString source = FaultRun::writeFile(f.src + u"daten.bin"_s, QByteArray(TwoChunks, 'a'), 100);
        f.addItem(f.src, dst, false, packed);
        atChunk(u'/' + copyName, 2, false, [&] {
            if (change == "write") {
                QFile file(source);
                QVERIFY(file.open(QIODevice::ReadWrite) && file.write("ANFANG") == 6); // before the read position
            } else if (change == "map") {
                writeThroughMapping(source, "ANFANG");
            } else if (change == "grow") {
                append(source, QByteArray(1000, 'z'));
            } else {
                QVERIFY(::truncate(QFile::encodeName(source).constData(), 5 << 20) == 0);
            }
        });

        QCOMPARE(f.run(), 0);
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{copyName});
        QCOMPARE(copyContent(dst + copyName, packed), TestEnv::readFile(source));
        QCOMPARE(modifiedSeconds(dst + copyName), modifiedSeconds(source));
    }

    // A file that changes at every copy, or that vanishes, fails; the previous copy stays as it was.
    void sourceThatCannotBeCopiedWholeFails_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<bool>("packed");
        QTest::addColumn<QString>("reason");
        const QString changed = u"Die Datei wurde während des Kopierens verändert."_s;
        QTest::addRow("keeps growing") << "grow"_ba << false << changed;
        QTest::addRow("written through a mapping at every copy") << "map"_ba << false << changed;
        QTest::addRow("vanishes") << "vanish"_ba << false << QString();
        QTest::addRow("packed, keeps growing") << "grow"_ba << true << changed;
        QTest::addRow("packed, written through a mapping at every packing") << "map"_ba << true << changed;
    }
    void sourceThatCannotBeCopiedWholeFails()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, packed);
        QFETCH(QString, reason);
        const bool vanishes = change == "vanish";
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        const QString copyName = packed ? u"daten.bin.zip"_s : u"daten.bin"_s;
        const QString source = FaultRun::writeFile(f.src + u"daten.bin"_s, "erste Fassung", 100);
        f.addItem(f.src, dst, true, packed);
        QCOMPARE(f.run(), 0);
        FaultRun::writeFile(source, QByteArray(TwoChunks, 'b'), 200);
        auto version = std::make_shared<int>(0);
        atChunk(u'/' + copyName, 2, !vanishes, [&, version] {
            if (vanishes)
                QFile::remove(source);
            else if (change == "map")
                writeThroughMapping(source, "Fassung " + QByteArray::number(++*version));
            else
                append(source, "mehr");
        });

        QCOMPARE(f.run(), 2);
        const QStringList problems = f.problems();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith(u"Konnte nicht kopiert werden:\r\n"_s + source), qPrintable(problems[0]));
        QVERIFY2(problems[0].contains(reason), qPrintable(problems[0]));
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{copyName});
        QCOMPARE(copyContent(dst + copyName, packed), "erste Fassung"_ba);
    }

    // After the walk listed b.txt it is replaced: by a link to a file outside the source, or by a pipe that
    // nobody writes (reading it would wait for ever). Neither is read.
    void sourceReplacedAfterListingIsNotRead_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addRow("symbolic link to a file outside the source") << false;
        QTest::addRow("named pipe") << true;
    }
    void sourceReplacedAfterListingIsNotRead()
    {
        QFETCH(bool, pipe);
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        const QString secret = FaultRun::writeFile(f.env.path(u"aussen/geheim.txt"_s), "geheim", 0);
        FaultRun::writeFile(f.src + u"unter/a.bin"_s, "a", 0); // sub-folders are walked first
        const QString b = FaultRun::writeFile(f.src + u"b.txt"_s, "b", 0);
        f.addItem(f.src, dst);
        atChunk(u"/a.bin"_s, 1, false, [&] {
            QVERIFY(QFile::remove(b));
            QVERIFY(pipe ? ::mkfifo(QFile::encodeName(b).constData(), 0644) == 0 : QFile::link(secret, b));
        });

        QCOMPARE(f.run(), 2);
        QCOMPARE(f.problems().size(), 1);
        QVERIFY2(f.problems()[0].startsWith(u"Konnte nicht kopiert werden:\r\n"_s + b), qPrintable(f.problems()[0]));
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"unter/a.bin"_s});
    }

    // A file rewritten at the same size after its backup, its time moved by less than a minute or by the hour of
    // a daylight-saving change, on a destination that keeps times exactly: the next run copies it.
    void sameSizeChangeAfterTheBackupIsCopied_data()
    {
        QTest::addColumn<qint64>("laterBySeconds");
        QTest::addRow("one second later") << qint64(1);
        QTest::addRow("half a minute later") << qint64(30);
        QTest::addRow("a minute earlier") << qint64(-60);
        QTest::addRow("one hour later") << qint64(3600);
    }
    void sameSizeChangeAfterTheBackupIsCopied()
    {
        QFETCH(qint64, laterBySeconds);
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"dst"_s), u"size=1m"_s);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.whyNot()));
        const QString source = FaultRun::writeFile(f.src + u"kasse.db"_s, "Stand: 100 EUR", 1000);
        f.addItem(f.src, disk.path());
        QCOMPARE(f.run(), 0);
        QCOMPARE(f.ctx().run.backedUpFiles, 1);

        FaultRun::writeFile(source, "Stand: 250 EUR", 1000 + laterBySeconds);
        QCOMPARE(f.run(), 0);
        QCOMPARE(f.ctx().run.backedUpFiles, 1);
        QCOMPARE(TestEnv::readFile(disk.path() + u"/kasse.db"_s), QByteArray("Stand: 250 EUR"));
    }
};

QTEST_GUILESS_MAIN(TestChangingSources)
#include "tst_changingsources.moc"
