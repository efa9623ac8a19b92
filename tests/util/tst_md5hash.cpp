/*
 * Tests FileHash, which turns a file path into a 16-byte MD5 digest, together with
 * FileCopy::copyFile and EventYield::yieldIfDue. A FileHash can be given an opener callback. When
 * opening the file fails, the tests expect it to copy the file into the process's private folder
 * under a qvb name, hash the copy and then remove it. Errors are expected as QvError. Several
 * tests end by checking that no qvb copy is left behind, however the hash ended.
 */
#include "TestEnv.h"
#include "platform/ErrnoMap.h"
#include "platform/FileCopy.h"
#include "platform/FileHash.h"
#include "platform/PrivateFolder.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QByteArray pattern(qsizetype size)
{
    // 251 is prime, so the byte pattern does not repeat in step with any power-of-two size, and a
    // chunk read twice or out of place changes the digest.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

QStringList tempCopies()
{
    // QDir::System is included so that leftover sockets and other special files named qvb* are
    // found too, not only regular files.
    return QDir(PrivateFolder::processFolder()).entryList({u"qvb*"_s}, QDir::Files | QDir::System);
}
} // namespace

class TestMD5Hash : public QObject {
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
    void equalAndChangedContent();
    void unopenableFileIsHashedThroughCopy();
    void copyThatCannotBeOpened();
    void missingFileFailsWithCopyError();
    void socketFileFailsWithCopyError();
    void readErrorIsReported();
    void copyOfPseudoFileFallsBackToReading();
    void yieldIsThrottled();
};

void TestMD5Hash::knownDigests_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("md5");
    // Digests from md5sum / Python hashlib over the same bytes (i % 251 for the patterned files).
    QTest::addRow("empty") << QByteArray() << QByteArray::fromHex("d41d8cd98f00b204e9800998ecf8427e");
    QTest::addRow("abc") << QByteArray("abc") << QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72");
    // The sizes put the file at exactly 262144 bytes, one byte past that, and well past it with an
    // uneven tail.
    QTest::addRow("one chunk") << pattern(262144) << QByteArray::fromHex("f6224c81f6d6b0c9c260a4f677f5db6f");
    QTest::addRow("chunk + 1") << pattern(262145) << QByteArray::fromHex("644ebc1faebf34018d0e30c198b1cc08");
    QTest::addRow("several chunks") << pattern(1000003) << QByteArray::fromHex("c767382bbc15b14aff5ccfad14bdd82e");
}

void TestMD5Hash::knownDigests()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, md5);
    TestEnv env;
    FileHash hasher;
    QCOMPARE(hasher.digestOf(env.writeFile(u"f.bin"_s, content)), md5);
}

void TestMD5Hash::equalAndChangedContent()
{
    TestEnv env;
    QByteArray content = pattern(300000);
    const QString a = env.writeFile(u"a/Datei.dat"_s, content);
    const QString b = env.writeFile(u"b/Datei.dat"_s, content);
    // Flips the lowest bit of the last byte, so only the very end of the file differs from a and
    // b.
    content[299999] = char(content[299999] ^ 1);
    const QString c = env.writeFile(u"c/Datei.dat"_s, content);
    FileHash hasher; // one object hashes several files
    const QByteArray digestA = hasher.digestOf(a);
    QCOMPARE(digestA.size(), 16);
    QCOMPARE(hasher.digestOf(b), digestA);
    QVERIFY(hasher.digestOf(c) != digestA);
}

void TestMD5Hash::unopenableFileIsHashedThroughCopy()
{
    TestEnv env;
    const QString path = env.writeFile(u"gesperrt.dat"_s, pattern(400000));
    QStringList opened;
    // The original refuses to open (as a file held elsewhere would); everything else opens normally.
    FileHash hasher([&](const QString& p) {
        opened << p;
        if (p == path) {
            errno = EACCES;
            return -1;
        }
        return FileHash::openForReading(p);
    });
    QCOMPARE(hasher.digestOf(path), FileHash().digestOf(path));
    // Exactly two opens happen: the refused original, then the copy.
    QCOMPARE(opened.size(), 2);
    // The copy lives in the private process folder under a qvb name and is gone by the time the
    // digest is returned.
    QCOMPARE(QFileInfo(opened[1]).absolutePath(), QDir(PrivateFolder::processFolder()).absolutePath());
    QVERIFY(QFileInfo(opened[1]).fileName().startsWith(u"qvb"_s));
    QVERIFY(tempCopies().isEmpty());
}

void TestMD5Hash::copyThatCannotBeOpened()
{
    TestEnv env;
    const QString path = env.writeFile(u"gesperrt.dat"_s, "abc");
    FileHash hasher([](const QString&) {
        errno = EACCES;
        return -1;
    });
    try {
        hasher.digestOf(path);
        QFAIL("no error");
    } catch (const QvError& e) {
        // The error names the original path, not the path of the copy.
        QCOMPARE(e.number(), 8000);
        QCOMPARE(e.description(), u"File could not be read: "_s + path);
    }
    QVERIFY(tempCopies().isEmpty());
}

void TestMD5Hash::missingFileFailsWithCopyError()
{
    TestEnv env;
    FileHash hasher;
    try {
        hasher.digestOf(env.path(u"fehlt.dat"_s));
        QFAIL("no error");
    } catch (const QvError& e) {
        QCOMPARE(e.number(), QvErr::NotFound);
    }
    QVERIFY(tempCopies().isEmpty());
}

void TestMD5Hash::socketFileFailsWithCopyError()
{
    // open() of a socket file fails with ENXIO for every user, root included: a real file that cannot be
    // opened, and that the copy cannot read either.
    TestEnv env;
    const QString path = env.path(u"sock"_s);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path must hold the name plus its NUL terminator; a longer temporary path cannot be
    // bound, so the test is skipped.
    if (size_t(name.size()) >= sizeof address.sun_path)
        QSKIP("temporary path too long for a socket name");
    qstrcpy(address.sun_path, name.constData());
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    FileHash hasher;
    try {
        hasher.digestOf(path);
        QFAIL("no error");
    } catch (const QvError& e) {
        // The expected error is ErrnoMap's mapping of ENXIO, compared by number and by
        // description.
        const QvError expected = ErrnoMap::systemError(ENXIO);
        QCOMPARE(e.number(), expected.number());
        QCOMPARE(e.description(), expected.description());
    }
    ::close(fd);
    QVERIFY(tempCopies().isEmpty());
}

void TestMD5Hash::readErrorIsReported()
{
    // A folder opens for reading but cannot be read: no digest of nothing, an error naming the path.
    TestEnv env;
    QDir().mkpath(env.path(u"Ordner"_s));
    FileHash hasher;
    try {
        hasher.digestOf(env.path(u"Ordner"_s));
        QFAIL("no error");
    } catch (const QvError& e) {
        // Only the description is pinned, and it names the folder path.
        QCOMPARE(e.description(), u"File could not be read: "_s + env.path(u"Ordner"_s));
    }
}

void TestMD5Hash::copyOfPseudoFileFallsBackToReading()
{
    // The kernel copy reports nothing to copy for /proc files; the read/write copy gets their content.
    TestEnv env;
    QFile source(u"/proc/version"_s);
    if (!source.open(QIODevice::ReadOnly))
        QSKIP("no /proc/version");
    const QByteArray expected = source.readAll();
    QVERIFY(!expected.isEmpty());
    // The destination starts out with longer content, so the comparison also shows that the copy
    // truncates it instead of leaving old bytes at the end.
    const QString dest = env.writeFile(u"kopie.txt"_s, "old content that is longer than nothing");
    FileCopy::copyFile(u"/proc/version"_s, dest);
    QFile copy(dest);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), expected);

    // A destination inside a missing folder still throws.
    QVERIFY_THROWS_EXCEPTION(QvError, FileCopy::copyFile(u"/proc/version"_s, env.path(u"fehlt/kopie.txt"_s)));
}

void TestMD5Hash::yieldIsThrottled()
{
    int delivered = 0;
    // Sleeping past the interval makes the first call below due, whenever EventYield last ran in
    // this process.
    QTest::qSleep(EventYield::IntervalMs + 2);
    QElapsedTimer sinceYield;
    sinceYield.start();
    EventYield::yieldIfDue(); // due: yields and starts a new window of 10 ms
    // A zero-delay timer is delivered only when events are processed, so delivered shows whether a
    // yield happened.
    QTimer::singleShot(0, this, [&] { ++delivered; });
    EventYield::yieldIfDue();
    // The check is left out if the machine was slow enough for the window to have run out already.
    if (sinceYield.elapsed() < EventYield::IntervalMs)
        QCOMPARE(delivered, 0);
    QTest::qSleep(EventYield::IntervalMs + 2);
    // After another full interval the call is due again and delivers the posted timer.
    EventYield::yieldIfDue();
    QCOMPARE(delivered, 1);
}

QTEST_GUILESS_MAIN(TestMD5Hash)
#include "tst_md5hash.moc"
