/*
 * Exercises ZipComponent the way callers use it: reset and addFile fill it, setEntryName picks
 * stored or unpacked names, save writes the archive, open reads one back, and extract unpacks an
 * entry chosen by a one-based index. Each test works inside a TestEnv folder and checks contents,
 * the error number that errorOf pulls from a thrown QvError, and that no stray or temporary file
 * is left behind. The progress handler is checked for the order of status values and is also used
 * to call abort mid-operation. Archives written straight with libzip supply entry names the
 * component would never write itself.
 */
#include "ErrorOf.h"
#include "SmallDisk.h"
#include "TestEnv.h"
#include "engine/ZipComponent.h"
#include "util/QvError.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>
#include <sys/mount.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every call and every run, so a failing row repeats
    // exactly.
    QRandomGenerator generator(42);
    // Masking with 0xFF keeps only the low byte of each 32-bit value.
    for (char& c : data)
        c = char(generator.generate() & 0xFF);
    return data;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file cannot slip past the
    // checks; sorting by name keeps comparisons with literal lists stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// An archive written with libzip directly, with whatever names the caller asks for.
void writeRawArchive(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    int code = 0;
    // ZIP_TRUNCATE makes an existing file at path start empty instead of gaining entries.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // A failing QVERIFY here returns from this helper only, but still marks the running test as
    // failed.
    QVERIFY(archive != nullptr);
    for (const auto& [name, content] : entries) {
        // With freep set to 0, libzip reads the caller's buffer without taking it over; the buffer
        // must stay alive until zip_close, which happens before entries goes out of scope.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        // The name is flagged as UTF-8, which matches the QString::fromUtf8 comparison in
        // craftedNamesStayInTheFolder.
        QVERIFY(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

} // namespace

class TestZipComponent : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each slot once per row that its _data function adds, fetching the columns with
    // QFETCH.
    void roundTrip_data();
    void roundTrip();
    void wrongPasswordIsRefused();
    void twoEntriesAreReadAsTheyAre();
    void craftedNamesStayInTheFolder_data();
    void craftedNamesStayInTheFolder();
    void abortStopsASave();
    void failuresAreReported();
    void fullDiskIsReported();
};

void TestZipComponent::roundTrip_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    const QByteArray text = "Bericht\nZeile zwei\n";
    QTest::addRow("plain text") << text << QString() << int(ZipComponent::NoEncryption);
    QTest::addRow("plain empty") << QByteArray() << QString() << int(ZipComponent::NoEncryption);
    // 3 << 20 is 3,145,728 bytes, so the progress handler gets work that is more than a token
    // amount.
    QTest::addRow("plain 3 MB") << randomBytes(3 << 20) << QString() << int(ZipComponent::NoEncryption);
    // Non-ASCII letters in the password check that saving and extracting turn it into the same
    // key.
    QTest::addRow("aes text") << text << u"Geheim-ÄÖÜ"_s << int(ZipComponent::Aes256);
    QTest::addRow("aes 3 MB") << randomBytes(3 << 20) << u"pw"_s << int(ZipComponent::Aes256);
}

void TestZipComponent::roundTrip()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QFETCH(int, kind);
    TestEnv env;
    // The added file is a temporary name; the entry is named after the real file.
    const QString source = env.writeFile(u"src/qvbA1b2C3"_s, content);
    const QString destFolder = env.path(u"dest"_s);
    QDir().mkpath(destFolder);
    const QString archivePath = destFolder + u"/Bericht.docx.zip"_s;
    // An older file with the target name must be replaced by save, and the entry check below shows
    // nothing else remains beside it.
    env.writeFile(u"dest/Bericht.docx.zip"_s, "an older archive");

    QList<int> statuses;
    ZipComponent zip;
    // A status is recorded only when it differs from the previous one, so statuses becomes the
    // sequence of phases; done must always stay within 0..total.
    zip.setProgressHandler([&](int status, qint64 done, qint64 total) {
        QVERIFY(done >= 0 && done <= total);
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
    });
    zip.reset();
    // The quotes around the path are accepted, and the entry is named after the bare file name, as
    // the next check shows.
    zip.addFile(u"\""_s + source + u"\""_s, password, kind);
    QCOMPARE(zip.entryCount(), 1);
    QCOMPARE(zip.entryName(1), u"qvbA1b2C3"_s);
    QCOMPARE(zip.entrySize(1), qint64(content.size()));
    // Renaming before save sets the name stored in the archive.
    zip.setEntryName(1, u"Bericht.docx"_s);
    zip.save(archivePath);
    QCOMPARE(statuses.last(), int(ZipComponent::StatusSaved));
    // After save, totalSize equals the size of the archive file on disk.
    QCOMPARE(zip.totalSize(), QFileInfo(archivePath).size());
    QCOMPARE(entriesOf(destFolder), QStringList{u"Bericht.docx.zip"_s}); // no temporary file left

    statuses.clear();
    // open replaces the entries with the ones read from the archive; statuses was cleared so that
    // only the extraction phases are checked next.
    zip.open(archivePath);
    QCOMPARE(zip.entryCount(), 1);
    QCOMPARE(zip.entryName(1), u"Bericht.docx"_s);
    QCOMPARE(zip.entrySize(1), qint64(content.size()));
    QCOMPARE(zip.entryEncrypted(1), kind == ZipComponent::Aes256);
    // With AES the first 16 plain bytes must not appear anywhere in the file; empty content has
    // nothing to look for.
    if (kind == ZipComponent::Aes256 && !content.isEmpty())
        QVERIFY(!TestEnv::readFile(archivePath).contains(content.left(16)));

    const QString outFolder = env.path(u"out"_s);
    QDir().mkpath(outFolder);
    // Renaming an opened entry chooses the name of the unpacked file without touching the archive.
    zip.setEntryName(1, u"unpacked.tmp"_s);
    // The folder is passed with a trailing slash here and without one below; both forms work.
    zip.extract(1, outFolder + u'/', password, true);
    QCOMPARE(TestEnv::readFile(outFolder + u"/unpacked.tmp"_s), content);
    QCOMPARE(statuses.first(), int(ZipComponent::StatusExtracting));
    QCOMPARE(statuses.last(), int(ZipComponent::StatusExtracted));

    // Without overwrite an existing file is kept; with it the file is replaced.
    env.writeFile(u"out/unpacked.tmp"_s, "kept");
    // errorOf returns the number of the error thrown, or 0 when the call succeeds.
    QCOMPARE(errorOf([&] { zip.extract(1, outFolder, password, false); }), int(QvErr::FileExists));
    QCOMPARE(TestEnv::readFile(outFolder + u"/unpacked.tmp"_s), QByteArray("kept"));
    zip.extract(1, outFolder, password, true);
    QCOMPARE(TestEnv::readFile(outFolder + u"/unpacked.tmp"_s), content);
    QCOMPARE(entriesOf(outFolder), QStringList{u"unpacked.tmp"_s});
}

void TestZipComponent::wrongPasswordIsRefused()
{
    TestEnv env;
    const QString source = env.writeFile(u"a.txt"_s, "secret content");
    ZipComponent zip;
    zip.reset();
    zip.addFile(source, u"richtig"_s, ZipComponent::Aes256);
    zip.save(env.path(u"a.txt.zip"_s));

    const QString outFolder = env.path(u"out"_s);
    QDir().mkpath(outFolder);
    zip.open(env.path(u"a.txt.zip"_s));
    // Both a wrong and an empty password must give WrongPassword with a description.
    for (const QString& password : {u"falsch"_s, QString()}) {
        try {
            zip.extract(1, outFolder, password, true);
            QFAIL("extracted with a wrong password");
        } catch (const QvError& error) {
            QCOMPARE(error.number(), int(ZipComponent::WrongPassword));
            QVERIFY(!error.description().isEmpty());
        }
    }
    // The refused attempts leave no partial file behind.
    QVERIFY(entriesOf(outFolder).isEmpty());
    zip.extract(1, outFolder, u"richtig"_s, true);
    // Without a rename, the file is unpacked under the source's own name.
    QCOMPARE(TestEnv::readFile(outFolder + u"/a.txt"_s), QByteArray("secret content"));
}

void TestZipComponent::twoEntriesAreReadAsTheyAre()
{
    TestEnv env;
    const QString archivePath = env.path(u"two.zip"_s);
    writeRawArchive(archivePath, {{"Ordner/a.txt", "aaaa"}, {"b.txt", QByteArray(100000, 'b')}});
    ZipComponent zip;
    zip.open(archivePath);
    QCOMPARE(zip.entryCount(), 2);
    QCOMPARE(zip.entryName(1), u"Ordner/a.txt"_s);
    QCOMPARE(zip.entryName(2), u"b.txt"_s);
    QCOMPARE(zip.entrySize(1), qint64(4));
    QCOMPARE(zip.entrySize(2), qint64(100000));
    QCOMPARE(zip.totalSize(), QFileInfo(archivePath).size());
    // Index 3 lies beyond the two entries and gives FailedStep.
    QCOMPARE(errorOf([&] { zip.entryName(3); }), int(QvErr::FailedStep));

    // The stored folder is not recreated: entry 1 lands in the destination under its last name part.
    const QString outFolder = env.path(u"out"_s);
    QDir().mkpath(outFolder);
    zip.extract(1, outFolder, QString(), true);
    QCOMPARE(entriesOf(outFolder), QStringList{u"a.txt"_s});

    // reset brings the entry count and totalSize back to 0.
    zip.reset();
    QCOMPARE(zip.entryCount(), 0);
    QCOMPARE(zip.totalSize(), qint64(0));

    // An archive without entries is still written, and reads as empty.
    zip.save(env.path(u"empty.zip"_s));
    zip.open(env.path(u"empty.zip"_s));
    QCOMPARE(zip.entryCount(), 0);
}

void TestZipComponent::craftedNamesStayInTheFolder_data()
{
    QTest::addColumn<QByteArray>("storedName");
    QTest::addColumn<QString>("chosenName");
    QTest::addColumn<QString>("expectedFile"); // empty: refused
    // Stored names are cut down to their last part, so "../evil", "/abs/evil" and "..\..\evil" all
    // become "evil" inside the folder.
    QTest::addRow("parent") << QByteArray("../evil") << QString() << u"evil"_s;
    QTest::addRow("absolute") << QByteArray("/abs/evil") << QString() << u"evil"_s;
    QTest::addRow("backslashes") << QByteArray("..\\..\\evil") << QString() << u"evil"_s;
    QTest::addRow("parent chosen name") << QByteArray("../evil") << u"safe.tmp"_s << u"safe.tmp"_s;
    // Names whose last part is ".." or empty cannot be reduced and are refused with FailedStep.
    QTest::addRow("ends in dot-dot") << QByteArray("a/..") << QString() << QString();
    QTest::addRow("ends in slash") << QByteArray("evil/") << QString() << QString();
    // A name chosen through setEntryName is not reduced: a path or "." is refused outright.
    QTest::addRow("chosen path") << QByteArray("x") << u"../evil"_s << QString();
    QTest::addRow("chosen dot") << QByteArray("x") << u"."_s << QString();
}

void TestZipComponent::craftedNamesStayInTheFolder()
{
    QFETCH(QByteArray, storedName);
    QFETCH(QString, chosenName);
    QFETCH(QString, expectedFile);
    TestEnv env;
    const QString archivePath = env.path(u"crafted.zip"_s);
    writeRawArchive(archivePath, {{storedName, "payload"}});
    // Two levels of nesting let the checks below catch a file that escapes one level up ("a/b") or
    // further ("env" root).
    const QString outFolder = env.path(u"a/b/out"_s);
    QDir().mkpath(outFolder);
    // This snapshot of the test root is compared after the extraction to detect any write outside
    // the folder.
    const QStringList before = entriesOf(env.path());

    ZipComponent zip;
    zip.open(archivePath);
    QCOMPARE(zip.entryName(1), QString::fromUtf8(storedName));
    if (!chosenName.isEmpty())
        zip.setEntryName(1, chosenName);
    const int error = errorOf([&] { zip.extract(1, outFolder, QString(), true); });
    if (expectedFile.isEmpty()) {
        QCOMPARE(error, int(QvErr::FailedStep));
        QVERIFY(entriesOf(outFolder).isEmpty());
    } else {
        QCOMPARE(error, 0);
        QCOMPARE(entriesOf(outFolder), QStringList{expectedFile});
        QCOMPARE(TestEnv::readFile(outFolder + u'/' + expectedFile), QByteArray("payload"));
    }
    QCOMPARE(entriesOf(env.path()), before);
    QCOMPARE(entriesOf(env.path(u"a/b"_s)), QStringList{u"out"_s});
    QVERIFY(!QFile::exists(u"/abs/evil"_s));
}

void TestZipComponent::abortStopsASave()
{
    TestEnv env;
    // 16 << 20 is 16 MiB, large enough that saving reports progress before it finishes.
    const QString source = env.writeFile(u"big.bin"_s, randomBytes(16 << 20));
    const QString destFolder = env.path(u"dest"_s);
    QDir().mkpath(destFolder);
    const QString archivePath = destFolder + u"/big.bin.zip"_s;

    ZipComponent zip;
    qint64 lastDone = -1;
    zip.setProgressHandler([&](int status, qint64 done, qint64) {
        // The lastDone < 0 guard makes only the first saving report with done > 0 per round call
        // abort.
        if (status == ZipComponent::StatusSaving && done > 0 && lastDone < 0) {
            lastDone = done;
            zip.abort();
        }
    });
    // First round: no file at the target, so nothing may remain. Second round: an older archive,
    // which must survive unchanged.
    for (const bool olderArchive : {false, true}) {
        if (olderArchive)
            env.writeFile(u"dest/big.bin.zip"_s, "older archive");
        lastDone = -1;
        zip.reset();
        zip.addFile(source, u"pw"_s, ZipComponent::Aes256);
        QCOMPARE(errorOf([&] { zip.save(archivePath); }), int(ZipComponent::Aborted));
        // The abort took effect part way through: some bytes were done, but not all 16 MiB.
        QVERIFY(lastDone > 0 && lastDone < (16 << 20));
        if (olderArchive) {
            QCOMPARE(TestEnv::readFile(archivePath), QByteArray("older archive"));
            QCOMPARE(entriesOf(destFolder), QStringList{u"big.bin.zip"_s});
        } else {
            QVERIFY(entriesOf(destFolder).isEmpty());
        }
    }

    // The reset clears the abort: the next save runs through.
    zip.setProgressHandler({});
    zip.reset();
    zip.addFile(source, QString(), ZipComponent::NoEncryption);
    zip.save(archivePath);
    zip.open(archivePath);
    QCOMPARE(zip.entrySize(1), qint64(16 << 20));

    // An extraction stops as well and leaves nothing behind.
    const QString outFolder = env.path(u"out"_s);
    QDir().mkpath(outFolder);
    // This handler aborts on the first extraction report with done > 0, with nothing guarding
    // against repeat calls.
    zip.setProgressHandler([&](int status, qint64 done, qint64) {
        if (status == ZipComponent::StatusExtracting && done > 0)
            zip.abort();
    });
    QCOMPARE(errorOf([&] { zip.extract(1, outFolder, QString(), true); }), int(ZipComponent::Aborted));
    QVERIFY(entriesOf(outFolder).isEmpty());
}

void TestZipComponent::failuresAreReported()
{
    TestEnv env;
    const QString source = env.writeFile(u"a.txt"_s, "abc");
    ZipComponent zip;

    // Saving into a folder that does not exist.
    zip.reset();
    zip.addFile(source, QString(), ZipComponent::NoEncryption);
    // The save fails with SaveFailed and does not create the missing folder.
    QCOMPARE(errorOf([&] { zip.save(env.path(u"missing/a.txt.zip"_s)); }), int(ZipComponent::SaveFailed));
    QVERIFY(!QFileInfo::exists(env.path(u"missing"_s)));

    // A file that vanished after it was added, and one that never existed (size 0).
    const QString vanishing = env.writeFile(u"gone.txt"_s, "gone");
    zip.reset();
    zip.addFile(vanishing, QString(), ZipComponent::NoEncryption);
    // The file is deleted after addFile, so save finds it gone and must leave no archive behind.
    QVERIFY(QFile::remove(vanishing));
    QCOMPARE(errorOf([&] { zip.save(env.path(u"gone.txt.zip"_s)); }), int(ZipComponent::SaveFailed));
    QVERIFY(!QFileInfo::exists(env.path(u"gone.txt.zip"_s)));
    zip.reset();
    // Adding a path that never existed raises no error; its entry just has size 0.
    zip.addFile(env.path(u"never.txt"_s), QString(), ZipComponent::NoEncryption);
    QCOMPARE(zip.entrySize(1), qint64(0));

    // Opening what is not an archive.
    QCOMPARE(errorOf([&] { zip.open(env.path(u"none.zip"_s)); }), int(QvErr::NotFound));
    env.writeFile(u"junk.zip"_s, randomBytes(5000));
    // 5000 random bytes are not a zip and give FailedStep rather than NotFound.
    QCOMPARE(errorOf([&] { zip.open(env.path(u"junk.zip"_s)); }), int(QvErr::FailedStep));
    // A truncated archive opens or fails cleanly, but never crashes.
    zip.reset();
    zip.addFile(source, QString(), ZipComponent::NoEncryption);
    zip.save(env.path(u"a.txt.zip"_s));
    QByteArray archive = TestEnv::readFile(env.path(u"a.txt.zip"_s));
    // Dropping the last 10 bytes damages the end-of-central-directory record, which a zip file
    // keeps at its end.
    archive.chop(10);
    env.writeFile(u"cut.zip"_s, archive);
    QVERIFY(errorOf([&] { zip.open(env.path(u"cut.zip"_s)); }) > 0);
    // A failed open leaves no entries, even though the component still held one from the save just
    // before.
    QCOMPARE(zip.entryCount(), 0);
}

void TestZipComponent::fullDiskIsReported()
{
    TestEnv env;
    SmallDisk disk(env.path(u"small"_s));
    // SmallDisk reports an empty path when the mount could not be made.
    if (disk.path().isEmpty())
        QSKIP("mounting a tmpfs is not permitted here");
    // 2 MiB is what the test expects not to fit on the small disk, so the save must hit DiskFull.
    const QByteArray content = randomBytes(2 << 20);
    const QString source = env.writeFile(u"big.bin"_s, content);
    ZipComponent zip;

    // Saving: 112, the older archive kept, no temporary file left.
    env.writeFile(u"small/big.bin.zip"_s, "older archive");
    zip.reset();
    zip.addFile(source, QString(), ZipComponent::NoEncryption);
    QString description;
    // errorOf's second argument receives the error's description.
    QCOMPARE(errorOf([&] { zip.save(disk.path() + u"/big.bin.zip"_s); }, &description), int(QvErr::DiskFull));
    QVERIFY(!description.isEmpty());
    QCOMPARE(TestEnv::readFile(disk.path() + u"/big.bin.zip"_s), QByteArray("older archive"));
    QCOMPARE(entriesOf(disk.path()), QStringList{u"big.bin.zip"_s});

    // Extracting: 112, nothing left behind.
    zip.save(env.path(u"big.bin.zip"_s));
    // Removing the older archive empties the small disk, so the check below concerns only what
    // extraction leaves behind.
    QVERIFY(QFile::remove(disk.path() + u"/big.bin.zip"_s));
    zip.open(env.path(u"big.bin.zip"_s));
    QCOMPARE(errorOf([&] { zip.extract(1, disk.path(), QString(), true); }), int(QvErr::DiskFull));
    QVERIFY(entriesOf(disk.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestZipComponent)
#include "tst_zipcomponent.moc"
