/*
 * Tests packed copies (zipped, encrypted or both) made by backup runs, and the checks that read
 * them back. The tests cover the text form of BackupFile records and the names, contents, change
 * detection and historization of packed copies. They also cover verification of the last backup
 * from its list, checkFile's message for each kind of damaged copy, and removal of copies whose
 * sources were deleted. Run-level tests use a runfixture Fixture with its src and dst folders and
 * run() exit code; unit-level tests build a TestEnv and a BackupFile by hand. Helpers add items,
 * read an archive's single entry, flip bytes in copies or zip headers, and watch the private
 * process folder through inotify.
 */
#include "ErrorOf.h"
#include "RunFixture.h"
#include "engine/BackupFile.h"
#include "engine/ChangeDetection.h"
#include "engine/HistorizedVersions.h"
#include "engine/RemoveDeletedFiles.h"
#include "engine/VerifyBackup.h"
#include "engine/VerifyList.h"
#include "engine/ZipComponent.h"
#include "platform/PrivateFolder.h"
#include "store/EncryptionPassword.h"
#include "store/JobProperties.h"
#include "util/QvError.h"

#include <QRegularExpression>
#include <QtEndian>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace runfixture;

namespace {
// Password stored in the registry before encrypted runs and used to pack and unpack the archives
// built here.
const QString Password = u"geheim-Passwort"_s;

// Adds a checked item with subfolders from f.src (or from) to f.dst, packed as asked, and returns
// addItem's result.
qint32 addPackedItem(Fixture& f, bool encrypted, bool zipped, const QString& from = {}, bool versioned = false)
{
    JobItem item;
    item.backupFrom = from.isEmpty() ? f.src : from;
    item.backupTo = f.dst;
    item.includeSubFolders = true;
    item.checked = true;
    item.keepVersions = versioned;
    item.encrypted = encrypted;
    item.zipFormat = zipped ? ZipFormat::Zipped : ZipFormat::Plain;
    return JobItems::addItem(f.table(), item);
}

// The content of an archive's only entry, extracted with the password.
QByteArray entryContent(const QString& archive, const QString& password, QString* entryName = nullptr,
                        bool* encrypted = nullptr)
{
    ZipComponent zip;
    zip.open(archive);
    // An archive with more or fewer than one entry yields a marker text instead of content, so a
    // comparison with the expected bytes fails and shows the count.
    if (zip.entryCount() != 1)
        return "entries: " + QByteArray::number(zip.entryCount());
    if (entryName)
        *entryName = zip.entryName(1);
    if (encrypted)
        *encrypted = zip.entryEncrypted(1);
    QTemporaryDir out;
    // The entry is renamed before extracting so the file lands at a known name; the original name
    // was read just before.
    zip.setEntryName(1, u"out"_s);
    zip.extract(1, out.path(), password, true);
    return TestEnv::readFile(out.filePath(u"out"_s));
}

// A copy whose content differs from its source in one byte, with size and times unchanged.
void corrupt(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The first byte is flipped in place through ReadWrite, e.g. 'A' (0x41) becomes 'a' (0x61);
    // the size stays, so only a content comparison can notice.
    const char first = file.read(1).at(0);
    file.seek(0);
    file.write(QByteArray(1, char(first ^ 0x20)));
}

// Builds a valid archive with two entries, a.txt and b.txt, each holding Alpha: a shape a
// single-entry copy never has.
void writeTwoEntryArchive(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const char* name : {"a.txt", "b.txt"}) {
        // The string literal outlives the archive, so the buffer is not handed over for freeing
        // (last argument 0).
        zip_source_t* data = zip_source_buffer(archive, "Alpha", 5, 0);
        QVERIFY(zip_file_add(archive, name, data, 0) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}
// A packed copy of content as the program makes it, without encryption, with sizes and data as given after
// packing: declaredSize replaces the entry's uncompressed size in both headers (-1: unchanged), and damage
// flips a byte in the middle of the packed data.
void writePackedCopy(const QString& path, const QByteArray& content, qint64 declaredSize, bool damage)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    // content is read only at zip_close, while the caller's array is still alive.
    zip_source_t* data = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    QVERIFY(zip_file_add(archive, "a.txt", data, 0) >= 0);
    QCOMPARE(zip_close(archive), 0);
    QByteArray bytes = TestEnv::readFile(path);
    if (declaredSize >= 0) {
        const quint32 size = quint32(declaredSize);
        // The size as little-endian bytes, e.g. 10 gives 0A 00 00 00.
        const char little[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
        // The uncompressed size field lies 22 bytes into the local file header and 24 bytes into
        // the central directory entry, as the zip format lays them out.
        const qsizetype local = bytes.indexOf("PK\x03\x04");
        const qsizetype central = bytes.indexOf("PK\x01\x02");
        QVERIFY(local >= 0 && central > local);
        bytes.replace(local + 22, 4, little, 4);
        bytes.replace(central + 24, 4, little, 4);
    }
    if (damage) {
        // Taking the local header as 30 bytes plus the 5-byte name a.txt, the packed data runs
        // from offset 35 up to the central directory; e.g. a central directory at 135 gives byte
        // 85.
        const qsizetype middle = 30 + 5 + (bytes.indexOf("PK\x01\x02") - 35) / 2; // inside the packed data
        bytes[middle] = char(bytes[middle] ^ 0x55);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Whether any file was created in a folder while the object lived (inotify).
class CreationWatch {
public:
    // The descriptor is non-blocking so that sawCreation can ask without waiting; watching() stays
    // false if either the descriptor or the watch could not be made.
    explicit CreationWatch(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // IN_MOVED_TO also counts a file renamed into the folder.
        m_watching =
            m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) >= 0;
    }
    ~CreationWatch() { ::close(m_fd); }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;
    bool watching() const { return m_watching; }
    bool sawCreation() const
    {
        // Any byte read means at least one create or move-in event since construction. With none
        // queued the non-blocking read returns -1 and the answer is false. Events read are
        // consumed, so a later call sees only newer ones.
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
    bool m_watching = false;
};
} // namespace

class TestPackedVerify : public QObject {
    Q_OBJECT

private slots:
    void objectTextRoundTrip_data();
    void objectTextRoundTrip();
    void malformedObjectTextIsRefused();
    void packedCopiesRoundTrip_data();
    void packedCopiesRoundTrip();
    void zipSourceIsPackedLikeAnyOther();
    void commaInFolderIsPackedUnderItsOwnName();
    void missingPasswordIsAskedOnceAndCancelStopsTheRun();
    void packedCopyIsHistorizedWhenChanged();
    void zippedChangeTestComparesEntrySize();
    void verifiedRunOfAnIntactBackup();
    void verificationFindsACorruptedCopy();
    void damagedVerificationListIsAnError_data();
    void damagedVerificationListIsAnError();
    void checkFileProblems_data();
    void checkFileProblems();
    void packedEntriesAreCheckedAsAStream_data();
    void packedEntriesAreCheckedAsAStream();
    void missingPasswordAfterABackupIsAnError();
    void quickCheckTestsExistenceOnly();
    void removesDeletedFilesAndKeepsHistorizedCopies();
    void sourceThatCannotBeLookedAtIsNotDeleted();
    void deletedZipOfAPlainItemIsRemoved();
};

void TestPackedVerify::objectTextRoundTrip_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("flags");
    QTest::addRow("plain") << u"/home/a/Daten/a.txt"_s << QString() << 0;
    // 15 sets all four flag bits below: versioned, encrypted, zipped and remote backup.
    QTest::addRow("umlauts, all flags") << u"/home/ä/Größe €.txt"_s << u"pässwort"_s << 15;
    // Lengths whose bytes fall on the code page's 0x80..0x9F and on 0xFF.
    QTest::addRow("length 0x81") << (u"/"_s + QString(0x80, u'x')) << QString(0x9D, u'p') << 5;
    // A slash plus 0x1FE y gives 0x1FF characters; the slash plus 0x80 x above gives 0x81.
    QTest::addRow("length 0x1FF") << (u"/"_s + QString(0x1FE, u'y')) << QString() << 8;
}

void TestPackedVerify::objectTextRoundTrip()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(int, flags);
    BackupFile file;
    file.setSourcePath(source);
    // The destination puts ROOT$ before the source path, as run copies below dst do in these
    // tests.
    file.destPath = u"/backup/ROOT$"_s + source + u".zip"_s;
    file.encryptionPassword = password;
    file.tapeLocation = u"S=12"_s;
    file.versionedCopy = flags & 1;
    file.encrypted = flags & 2;
    file.zipped = flags & 4;
    file.remoteBackup = flags & 8;

    const QString text = file.toText();
    // Written as UTF-8 into the verification list and read back from there.
    BackupFile back;
    // The list stores records as UTF-8, so the text must survive that trip unchanged, umlauts and
    // the euro sign included.
    back.fromText(QString::fromUtf8(text.toUtf8()));
    QCOMPARE(back.sourcePath(), source);
    // fileName is the part of the source path after its last slash.
    QCOMPARE(back.fileName(), source.mid(source.lastIndexOf(u'/') + 1));
    QCOMPARE(back.destPath, file.destPath);
    QCOMPARE(back.encryptionPassword, password);
    QCOMPARE(back.tapeLocation, file.tapeLocation);
    // Writing the read record again gives the same text, so no field is lost or reformatted.
    QCOMPARE(back.toText(), text);
}

void TestPackedVerify::malformedObjectTextIsRefused()
{
    BackupFile file;
    file.setSourcePath(u"/a/b.txt"_s);
    file.destPath = u"/backup/b.txt"_s;
    const QString text = file.toText();
    BackupFile target;
    target.setSourcePath(u"/unchanged"_s);
    // Empty text, the first three characters, the text less its last character, and the first
    // character followed by U+FFFF and three NULs. Each must raise FailedStep and leave target's
    // source path as it was.
    const QStringList badTexts{QString(), text.left(3), text.chopped(1), text.left(1) + u"\uFFFF\0\0\0"_s};
    for (const QString& bad : badTexts) {
        QCOMPARE(errorOf([&] { target.fromText(bad); }), QvErr::FailedStep);
        QCOMPARE(target.sourcePath(), u"/unchanged"_s);
    }
}

void TestPackedVerify::packedCopiesRoundTrip_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("zipped");
    QTest::addRow("zipped") << false << true;
    QTest::addRow("encrypted") << true << false;
    QTest::addRow("zipped and encrypted") << true << true;
}

void TestPackedVerify::packedCopiesRoundTrip()
{
    QFETCH(bool, encrypted);
    QFETCH(bool, zipped);
    Fixture f;
    // The password is stored before the run, and the end of the test requires that no password
    // question was asked.
    EncryptionPassword::store(f.ctx().registry, Password);
    addPackedItem(f, encrypted, zipped);
    QCOMPARE(f.run(), 0);
    // Every file gets ".zip" appended, whether it is only zipped, only encrypted or both, and
    // keeps its place below ROOT$ followed by the source path.
    QCOMPARE(filesBelow(f.dst + u"ROOT$"_s + f.src),
             (QStringList{u"Docs/Deep/c.dat.zip"_s, u"Docs/b.txt.zip"_s, u"a.txt.zip"_s}));

    const QString archive = f.mirrored(u"Docs/b.txt.zip"_s);
    QString name;
    bool isEncrypted = false;
    // Without encryption the entry is read with an empty password.
    QCOMPARE(entryContent(archive, encrypted ? Password : QString(), &name, &isEncrypted), QByteArray("Bravo!"));
    QCOMPARE(name, u"b.txt"_s);
    QCOMPARE(isEncrypted, encrypted);
    // A wrong password must raise WrongPassword rather than return other bytes.
    if (encrypted)
        QCOMPARE(errorOf([&] { entryContent(archive, u"falsch"_s); }), ZipComponent::WrongPassword);
    // The archive carries the source's time, so the next run finds nothing changed.
    QCOMPARE(modified(archive).tv_sec, modified(f.src + u"Docs/b.txt"_s).tv_sec);
    // The second run must back up no file, because the archive's time equals the source's.
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.ctx().run.backedUpFiles, 0);
    QCOMPARE(f.env.ui.passwordQuestions.size(), 0);
}

// A ".zip" source is packed like any other file, so that "a.txt" and "a.txt.zip" never share one place.
void TestPackedVerify::zipSourceIsPackedLikeAnyOther()
{
    Fixture f;
    EncryptionPassword::store(f.ctx().registry, Password);
    // Projekt and Projekt.zip sit side by side in the source; a packed copy of Projekt named
    // Projekt.zip is exactly the name the source zip would take unpacked.
    f.env.writeFile(u"zips/Projekt.zip"_s, "PK-not-really");
    f.env.writeFile(u"zips/Projekt"_s, "the file itself");
    const QString zips = f.env.path(u"zips/"_s);
    JobItem zipOnly;
    zipOnly.backupFrom = zips;
    zipOnly.backupTo = f.dst + u"zipped/"_s;
    zipOnly.checked = true;
    zipOnly.zipFormat = ZipFormat::Zipped;
    // preservePath false puts the copies straight into the destination folder, without ROOT$ and
    // the source path.
    zipOnly.preservePath = false;
    JobItems::addItem(f.table(), zipOnly);
    JobItem encrypted = zipOnly;
    encrypted.backupTo = f.dst + u"encrypted/"_s;
    encrypted.encrypted = true;
    JobItems::addItem(f.table(), encrypted);

    QCOMPARE(f.run(), 0);
    for (const QString& folder : {u"zipped/"_s, u"encrypted/"_s}) {
        QCOMPARE(filesBelow(f.dst + folder), (QStringList{u"Projekt.zip"_s, u"Projekt.zip.zip"_s}));
        QString name;
        QCOMPARE(entryContent(f.dst + folder + u"Projekt.zip.zip"_s, Password, &name), QByteArray("PK-not-really"));
        QCOMPARE(name, u"Projekt.zip"_s);
        // Projekt.zip in the backup is the packed copy of Projekt, not the source zip copied as it
        // is.
        QCOMPARE(entryContent(f.dst + folder + u"Projekt.zip"_s, Password, &name), QByteArray("the file itself"));
        QCOMPARE(name, u"Projekt"_s);
    }
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.ctx().run.backedUpFiles, 0); // each copy is current: neither overwrote the other
}

void TestPackedVerify::commaInFolderIsPackedUnderItsOwnName()
{
    Fixture f;
    f.env.writeFile(u"Daten, alt/a.txt"_s, "Komma");
    // The comma is in the source folder's name; the entry is still named a.txt, and the copy lies
    // below that folder, comma and all.
    addPackedItem(f, false, true, f.env.path(u"Daten, alt/"_s));
    QCOMPARE(f.run(), 0);
    QString name;
    QCOMPARE(entryContent(f.dst + u"ROOT$"_s + f.env.path(u"Daten, alt/a.txt.zip"_s), QString(), &name),
             QByteArray("Komma"));
    QCOMPARE(name, u"a.txt"_s);
    QCOMPARE(filesBelow(PrivateFolder::processFolder()).filter(u"qvb"_s), QStringList()); // the temporary copy is gone
}

void TestPackedVerify::missingPasswordIsAskedOnceAndCancelStopsTheRun()
{
    Fixture f;
    addPackedItem(f, true, false);
    f.env.ui.queueAnswer(2); // "Abbrechen" in the options dialog
    // Exit code 1 after cancelling, exactly one password question, and no file at all in dst.
    QCOMPARE(f.run(), 1);
    QCOMPARE(f.env.ui.passwordQuestions.size(), 1);
    QVERIFY(f.endMessage().contains(u"konnte nicht abgeschlossen werden"_s));
    QCOMPARE(filesBelow(f.dst), QStringList());
}

void TestPackedVerify::packedCopyIsHistorizedWhenChanged()
{
    Fixture f;
    // The last argument turns on keeping earlier versions.
    addPackedItem(f, false, true, {}, true);
    QCOMPARE(f.run(), 0);
    f.env.writeFile(u"src/a.txt"_s, "Alpha, second version");
    QCOMPARE(f.run(), 0);
    // Only names starting with a: the current a.txt.zip and its historized copy.
    const QStringList files = filesBelow(f.dst + u"ROOT$"_s + f.src).filter(QRegularExpression(u"^a"_s));
    QCOMPARE(files.size(), 2);
    QCOMPARE(entryContent(f.mirrored(u"a.txt.zip"_s), QString()), QByteArray("Alpha, second version"));
    // Whichever of the two is not the current a.txt.zip is the older copy.
    const QString old = files.first() == u"a.txt.zip"_s ? files.last() : files.first();
    QVERIFY2(old.startsWith(u"a.txt_"_s) && old.endsWith(u".zip"_s), qPrintable(old)); // stem "a.txt"
    QCOMPARE(entryContent(f.mirrored(old), QString()), QByteArray("Alpha"));
}

void TestPackedVerify::zippedChangeTestComparesEntrySize()
{
    Fixture f;
    addPackedItem(f, false, true);
    QCOMPARE(f.run(), 0);
    const QString source = f.src + u"a.txt"_s;
    const QString archive = f.mirrored(u"a.txt.zip"_s);
    // Times a second apart on FAT, which moves times when it stores them: the entry's size decides.
    const CopyTimes fat = CopyTimes::ofFileSystem(u"vfat"_s);
    // The archive's time is one second after oldTime; under FAT rules the copy must still count as
    // equal to its source.
    setModified(archive, oldTime.addSecs(1));
    QVERIFY(localFileIsEqual(source, archive, true, fat));
    f.env.writeFile(u"src/a.txt"_s, "Alpha+");
    setModified(source, oldTime);
    // "Alpha+" is six bytes against the entry's five, so with the time set back the size alone
    // makes the copy differ.
    QVERIFY(!localFileIsEqual(source, archive, true, fat));
    QVERIFY(!localFileIsEqual(source, f.src + u"Docs/b.txt"_s, true, fat)); // not an archive: changed
}

void TestPackedVerify::verifiedRunOfAnIntactBackup()
{
    Fixture f;
    EncryptionPassword::store(f.ctx().registry, Password);
    f.addSourceItem();
    // A packed, encrypted item for Docs is added beside the plain source item, so the run writes
    // both plain and packed copies of the same files.
    addPackedItem(f, true, true, f.src + u"Docs/"_s);
    setTaskProperty(f.table(), u"CHK"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.problems(), QStringList());
    // The trace names the last record checked, without the password.
    const QString trace = QString::fromUtf8(TestEnv::readFile(PrivateFolder::file(u"qvsafe.log"_s)));
    // Either packed copy may be the last record checked, so both are accepted.
    QVERIFY2(trace.contains(f.mirrored(u"Docs/Deep/c.dat.zip"_s)) || trace.contains(f.mirrored(u"Docs/b.txt.zip"_s)),
             qPrintable(trace));
    // The record text holds the password (see objectTextRoundTrip), yet the trace must not.
    QVERIFY(!trace.contains(Password));
}

void TestPackedVerify::verificationFindsACorruptedCopy()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);

    RunState& run = f.ctx().run;
    // Sets up the run state that verifyLastBackup reads: a fresh list of two copies, a zero
    // failure count and an empty log and message window. The list is reset afterwards so that each
    // call builds its own.
    const auto verify = [&] {
        run.backupRunning = true;
        run.loggingActive = true;
        run.logBuffer.clear();
        run.verifyList = std::make_shared<VerifyList>();
        for (const QString& relative : {u"a.txt"_s, u"Docs/b.txt"_s}) {
            BackupFile file;
            file.setSourcePath(f.src + relative);
            file.destPath = f.mirrored(relative);
            run.verifyList->append(file);
        }
        run.failedFiles = 0;
        f.env.ui.runMessages.clear();
        verifyLastBackup(f.ctx());
        run.verifyList.reset();
        run.backupRunning = false;
        run.loggingActive = false;
    };
    // The log says what was verified, also when nothing differs.
    verify();
    QCOMPARE(run.failedFiles, 0);
    QVERIFY2(run.logBuffer.endsWith(u": 2 Dateien überprüft, keine Abweichungen."_s), qPrintable(run.logBuffer));

    // One flipped byte with the size unchanged: only the content comparison can find it.
    corrupt(f.mirrored(u"Docs/b.txt"_s));
    verify();
    QCOMPARE(run.failedFiles, 1);
    QVERIFY2(run.logBuffer.endsWith(u": 2 Dateien überprüft, 1 mit Abweichungen."_s), qPrintable(run.logBuffer));
    // The message window gets one row naming the damaged copy.
    QCOMPARE(f.problems(), QStringList{u"Datei ist unterschiedlich: \r\n"_s + f.mirrored(u"Docs/b.txt"_s)});
    BackupFile attached;
    // The row carries the BackupFile record as text; reading it back yields the damaged copy's
    // destination.
    attached.fromText(f.env.ui.runMessages.first().backupFileObject);
    QCOMPARE(attached.destPath, f.mirrored(u"Docs/b.txt"_s));
}

void TestPackedVerify::damagedVerificationListIsAnError_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("verified"); // records checked before the damage
    QTest::addRow("cut inside the last record") << u"cut inside"_s << 2;
    QTest::addRow("cut after the first record") << u"cut between"_s << 1;
    QTest::addRow("impossible length") << u"length"_s << 1;
    QTest::addRow("unreadable record") << u"text"_s << 1;
}

// A verification list that ends before every copy written was checked: the run has an error, the log and the
// message window say so and name the list, and nothing says "no differences".
void TestPackedVerify::damagedVerificationListIsAnError()
{
    QFETCH(QString, damage);
    QFETCH(int, verified);
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);

    RunState& run = f.ctx().run;
    run.verifyList = std::make_shared<VerifyList>();
    // Three records, so that the damage can fall at the end, between records, or inside the second
    // record.
    for (const QString& relative : {u"a.txt"_s, u"Docs/b.txt"_s, u"Docs/Deep/c.dat"_s}) {
        BackupFile file;
        file.setSourcePath(f.src + relative);
        file.destPath = f.mirrored(relative);
        run.verifyList->append(file);
    }
    const QString listPath = run.verifyList->path();
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::ReadWrite));
    const QByteArray bytes = list.readAll();
    // Records start with a 4-byte little-endian length; the second record starts after that
    // length, the first record's text and one more byte, e.g. length 100 gives offset 105.
    const qint64 second = 4 + qFromLittleEndian<qint32>(bytes.constData()) + 1; // where the second record starts
    if (damage == u"cut inside"_s) {
        // Cutting three bytes leaves the third record incomplete after two were checked.
        QVERIFY(list.resize(bytes.size() - 3));
    } else if (damage == u"cut between"_s) {
        // The list ends exactly at the second record's start, and this too is reported as damage
        // after one record.
        QVERIFY(list.resize(second));
    } else {
        // "length" writes 0x7FFFFFFF as the second record's length; "text" keeps the length and
        // overwrites the first four bytes after it with 0xFF.
        list.seek(damage == u"length"_s ? second : second + 4);
        list.write(damage == u"length"_s ? "\xff\xff\xff\x7f"_ba : "\xff\xff\xff\xff"_ba);
    }
    list.close();

    run.backupRunning = true;
    run.loggingActive = true;
    run.logBuffer.clear();
    verifyLastBackup(f.ctx());
    run.verifyList.reset();
    run.backupRunning = false;

    QCOMPARE(run.backupErrors, 1);
    // A BackupRun built on the same context reports exit code 1 from the recorded error.
    BackupRun backupRun(f.ctx(), f.printer, f.mailer);
    QCOMPARE(backupRun.exitCode(), 1);
    const QString message = u"Die Überprüfung wurde nach %1 Dateien abgebrochen: Die Liste der gesicherten Dateien "
                            u"ist beschädigt: "_s.arg(verified) + listPath;
    QCOMPARE(f.problems(), QStringList{message});
    QVERIFY2(run.logBuffer.endsWith(message), qPrintable(run.logBuffer));
    // Both summaries seen in verificationFindsACorruptedCopy contain "Abweichungen", so neither
    // may appear.
    QVERIFY2(!run.logBuffer.contains(u"Abweichungen"_s), qPrintable(run.logBuffer));
}

void TestPackedVerify::checkFileProblems_data()
{
    QTest::addColumn<QString>("copyKind");
    QTest::addColumn<QString>("expected");
    QTest::addRow("intact") << u"plain"_s << QString();
    QTest::addRow("missing") << u"missing"_s << u"Datei fehlt: \r\n%1"_s;
    QTest::addRow("different") << u"different"_s << u"Datei ist unterschiedlich: \r\n%1"_s;
    QTest::addRow("packed intact") << u"packed"_s << QString();
    QTest::addRow("wrong password") << u"wrong password"_s
                                    << u"Das angegebene Passwort ist für diese Datei ungültig: \r\n%1"_s;
    QTest::addRow("two entries compared as they are") << u"two entries"_s << u"Datei ist unterschiedlich: \r\n%1"_s;
    QTest::addRow("not an archive") << u"bad archive"_s << u"Datei ist unterschiedlich: \r\n%1"_s;
}

void TestPackedVerify::checkFileProblems()
{
    QFETCH(QString, copyKind);
    QFETCH(QString, expected);
    TestEnv env;
    env.writeFile(u"src/a.txt"_s, "Alpha");
    BackupFile file;
    file.setSourcePath(env.path(u"src/a.txt"_s));
    // These four kinds use a .zip destination and set zipped.
    const bool packed = copyKind == u"packed"_s || copyKind == u"wrong password"_s || copyKind == u"two entries"_s ||
                        copyKind == u"bad archive"_s;
    file.destPath = env.path(packed ? u"dst/a.txt.zip"_s : u"dst/a.txt"_s);
    file.zipped = packed;
    QDir().mkpath(env.path(u"dst"_s));
    if (copyKind == u"plain"_s)
        env.writeFile(u"dst/a.txt"_s, "Alpha");
    if (copyKind == u"different"_s)
        env.writeFile(u"dst/a.txt"_s, "Alphb");
    if (copyKind == u"packed"_s || copyKind == u"wrong password"_s) {
        ZipComponent zip;
        zip.reset();
        zip.addFile(file.sourcePath(), Password, ZipComponent::Aes256);
        zip.save(file.destPath);
        // "packed" keeps the right password in the record; "wrong password" keeps another one, so
        // unpacking fails.
        file.encryptionPassword = copyKind == u"packed"_s ? Password : u"falsch"_s;
    }
    if (copyKind == u"two entries"_s)
        writeTwoEntryArchive(file.destPath);
    if (copyKind == u"bad archive"_s)
        env.writeFile(u"dst/a.txt.zip"_s, "PK but not a zip");

    // In raising mode an intact copy gives 0 and every other kind gives VerifyProblem.
    const int error = errorOf([&] { file.checkFile(*env.ctx, {.throwError = true, .fromMainWindow = true}); });
    if (expected.isEmpty()) {
        QCOMPARE(error, 0);
        return;
    }
    QCOMPARE(error, QvErr::VerifyProblem);
    // Called again to read the description, in which %1 becomes the copy's path.
    try {
        file.checkFile(*env.ctx, {.throwError = true, .fromMainWindow = true});
    } catch (const QvError& problem) {
        QCOMPARE(problem.description(), expected.arg(file.destPath));
    }
    // Without raising, the problem becomes a message-window row with the file attached.
    env.ctx->run.backupRunning = true;
    file.checkFile(*env.ctx, {.fromMainWindow = true});
    QCOMPARE(env.ui.runMessages.size(), 1);
    QCOMPARE(env.ui.runMessages.first().text, expected.arg(file.destPath));
    QCOMPARE(env.ui.runMessages.first().iconWord, u"attention"_s);
    QVERIFY(!env.ui.runMessages.first().backupFileObject.isEmpty());
    QCOMPARE(QDir(PrivateFolder::processFolder()).entryList(QDir::Files).filter(u"qvb"_s),
             QStringList()); // no temp left
}

void TestPackedVerify::packedEntriesAreCheckedAsAStream_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<qint64>("declaredSize");
    QTest::addColumn<bool>("damage");
    QTest::addColumn<QString>("expected"); // %1: the copy; "*" first: any text ending so
    // 24 MiB of 'x', a size the streamed check must handle without the watch seeing a file.
    const QByteArray large(24 * 1024 * 1024, 'x');
    const QByteArray text = QByteArray("Alpha Beta Gamma Delta ").repeated(64);
    QTest::addRow("large and intact") << large << large << qint64(-1) << false << QString();
    // Only the last byte differs, so the size is equal and the difference shows at the very end of
    // the stream.
    QTest::addRow("large and different") << large << QByteArray(large).replace(large.size() - 1, 1, "y") << qint64(-1)
                                         << false << u"Datei ist unterschiedlich: \r\n%1"_s;
    // "Alpha Beta Gamma Delta " is 23 bytes, and 64 repeats give 1472 bytes, far more than the
    // declared 10.
    QTest::addRow("unpacks beyond its declared size") << text << text << qint64(10) << false << u"*: %1"_s;
    // The entry declares 0x7FFFFFFF bytes against 1472 real ones; the check must still name the
    // copy and write no file.
    QTest::addRow("declares 2 GB") << text << text << qint64(0x7fffffff) << false << u"*: %1"_s;
    // A byte inside the compressed data is flipped, so unpacking fails partway through.
    QTest::addRow("damaged data") << text << text << qint64(-1) << true << u"*: %1"_s;
}

// The check unpacks a packed copy as a stream and hashes it on the way: no temporary file is made (which an
// entry declaring or unpacking to gigabytes would fill), and a copy that does not unpack is named.
void TestPackedVerify::packedEntriesAreCheckedAsAStream()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, packed);
    QFETCH(qint64, declaredSize);
    QFETCH(bool, damage);
    QFETCH(QString, expected);
    TestEnv env;
    env.writeFile(u"src/a.txt"_s, source);
    QDir().mkpath(env.path(u"dst"_s));
    BackupFile file;
    file.setSourcePath(env.path(u"src/a.txt"_s));
    file.destPath = env.path(u"dst/a.txt.zip"_s);
    file.zipped = true;
    writePackedCopy(file.destPath, packed, declaredSize, damage);
    // The watch starts after source and copy exist, so only files made by checkFile count.
    const CreationWatch watch(PrivateFolder::processFolder());
    QVERIFY(watch.watching());

    QString problem;
    try {
        file.checkFile(*env.ctx, {.throwError = true, .fromMainWindow = true});
    } catch (const QvError& error) {
        QCOMPARE(error.number(), QvErr::VerifyProblem);
        problem = error.description();
    }
    QVERIFY2(!watch.sawCreation(), "the check made a temporary file");
    // For "*" rows the message must end with ": <copy>" and hold more than that, so some reason
    // precedes it.
    if (expected.startsWith(u'*'))
        QVERIFY2(problem.endsWith(expected.mid(1).arg(file.destPath)) && problem.size() > file.destPath.size() + 2,
                 qPrintable(problem));
    else
        QCOMPARE(problem, expected.arg(file.destPath));
}

void TestPackedVerify::missingPasswordAfterABackupIsAnError()
{
    TestEnv env;
    env.writeFile(u"src/a.txt"_s, "Alpha");
    QDir().mkpath(env.path(u"dst"_s));
    BackupFile file;
    file.setSourcePath(env.path(u"src/a.txt"_s));
    file.destPath = env.path(u"dst/a.txt.zip"_s);
    // encrypted is set but the record holds no password, as after a backup.
    file.encrypted = true;
    ZipComponent zip;
    zip.addFile(file.sourcePath(), Password, ZipComponent::Aes256);
    zip.save(file.destPath);

    QCOMPARE(errorOf([&] { file.checkFile(*env.ctx, {.throwError = true, .fromMainWindow = true}); }),
             QvErr::PasswordMissing);
    // The check asks; cancelling stops the check run.
    env.ctx->run.runMode = RunMode::FullCheck;
    env.ui.queueInput(std::nullopt);
    QCOMPARE(errorOf([&] { file.checkFile(*env.ctx); }), QvErr::UserCancelled);
    // Cancelling also sets cancelRequested for the whole run.
    QVERIFY(env.ctx->run.cancelRequested);
    // A password given there is kept for the next files.
    env.ctx->run.cancelRequested = false;
    // With a password given, the check succeeds and the record holds it.
    env.ui.queueInput(Password);
    QCOMPARE(errorOf([&] { file.checkFile(*env.ctx); }), 0);
    QCOMPARE(file.encryptionPassword, Password);
}

void TestPackedVerify::quickCheckTestsExistenceOnly()
{
    TestEnv env;
    env.writeFile(u"src/a.txt"_s, "Alpha");
    // The copy has other content: a quick check accepts it, while a full check does not.
    env.writeFile(u"dst/a.txt"_s, "Other content");
    BackupFile file;
    file.setSourcePath(env.path(u"src/a.txt"_s));
    file.destPath = env.path(u"dst/a.txt"_s);
    env.ctx->run.runMode = RunMode::QuickCheck;
    QCOMPARE(errorOf([&] { file.checkFile(*env.ctx, {.throwError = true}); }), 0);
    env.ctx->run.runMode = RunMode::FullCheck;
    QCOMPARE(errorOf([&] { file.checkFile(*env.ctx, {.throwError = true}); }), QvErr::VerifyProblem);
    env.ctx->run.runMode = RunMode::QuickCheck;
    // A missing copy fails even a quick check.
    file.destPath = env.path(u"dst/missing.txt"_s);
    QCOMPARE(errorOf([&] { file.checkFile(*env.ctx, {.throwError = true}); }), QvErr::VerifyProblem);
}

void TestPackedVerify::removesDeletedFilesAndKeepsHistorizedCopies()
{
    Fixture f;
    f.addItem(f.src, f.dst, true, true);
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    f.env.writeFile(u"src/a.txt"_s, "Alpha, changed");
    QCOMPARE(f.run(), 0); // a.txt now has a historized copy
    // A copy whose source is gone but whose name merely looks historized is never removed here.
    const QString looksHistorizedName =
        u"Docs/report_"_s + historizedStamp(QDateTime(QDate(2011, 2, 3), QTime(10, 0, 0))) + u".txt"_s;
    {
        // The file's stamp comes from historizedStamp, so only its source being absent, not its
        // shape, sets it apart from a historized copy.
        QFile looksHistorized(f.mirrored(looksHistorizedName));
        QVERIFY(looksHistorized.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::remove(f.src + u"a.txt"_s));
    // Removing Deep also removes c.dat.
    QVERIFY(QDir(f.src + u"Docs/Deep"_s).removeRecursively());

    QCOMPARE(f.run(), 0);
    const QStringList left = filesBelow(f.dst + u"ROOT$"_s + f.src);
    // Three files remain: Docs/b.txt, the look-alike and a.txt's historized copy. a.txt itself and
    // Docs/Deep are gone.
    QVERIFY2(left.size() == 3, qPrintable(left.join(u", "_s)));
    QVERIFY2(left.contains(u"Docs/b.txt"_s), qPrintable(left.join(u", "_s)));
    QVERIFY2(left.contains(looksHistorizedName), qPrintable(left.join(u", "_s)));
    QVERIFY2(left.filter(u"a_"_s).size() == 1, qPrintable(left.join(u", "_s))); // the historized copy stays
    QVERIFY(!QFileInfo::exists(f.mirrored(u"Docs/Deep"_s))); // a deleted folder goes with everything in it
}

void TestPackedVerify::sourceThatCannotBeLookedAtIsNotDeleted()
{
    TestEnv env;
    env.writeFile(u"dst/a.txt"_s, "copy");
    env.writeFile(u"src/a.txt.zip"_s, "");
    // "b.txt.zip" in the backup may be the packed copy of "b.txt": it stays while "b.txt" exists.
    env.writeFile(u"src/b.txt"_s, "");
    // b.txt.zip is kept because src/b.txt exists, while c.txt.zip has neither c.txt nor c.txt.zip
    // in src.
    QVERIFY(!isFileDeleted(env.path(u"dst/b.txt.zip"_s), env.path(u"src"_s)));
    QVERIFY(isFileDeleted(env.path(u"dst/c.txt.zip"_s), env.path(u"src"_s)));
    // A plain copy a.txt counts as deleted though src holds a.txt.zip: the ".zip" link runs only
    // from copy to source, not back.
    QVERIFY(isFileDeleted(env.path(u"dst/a.txt"_s), env.path(u"src"_s)));
    // A source below a file (ENOTDIR) or a folder that cannot be searched is not a confirmed absence.
    QVERIFY(!isFileDeleted(env.path(u"dst/x.txt"_s), env.path(u"src/b.txt"_s)));
    QVERIFY(!isFolderDeleted(u"x"_s, env.path(u"src/b.txt"_s)));
    // A name absent from a searchable source folder is a confirmed deletion.
    QVERIFY(isFolderDeleted(u"gone"_s, env.path(u"src"_s)));
}

// Removing deleted files: a plain item's copy of the user's own "a.txt.zip" goes once that zip is deleted, though
// "a.txt" stays; the packed copy of a zipped item's file stays while the file exists.
void TestPackedVerify::deletedZipOfAPlainItemIsRemoved()
{
    Fixture f;
    // The user's own zip in the source is built by the same helper as a packed copy, so by content
    // it cannot be told from one.
    writePackedCopy(f.src + u"a.txt.zip"_s, "Alpha, as zipped by hand", -1, false);
    f.addSourceItem();
    f.env.writeFile(u"zsrc/z.txt"_s, "Zulu");
    // A second, packed item over zsrc, whose copy z.txt.zip must survive the deletion pass.
    addPackedItem(f, false, true, f.env.path(u"zsrc/"_s));
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    const QString packedCopy = f.dst + u"ROOT$"_s + f.env.path(u"zsrc/z.txt.zip"_s);
    QVERIFY(QFileInfo::exists(f.mirrored(u"a.txt.zip"_s)));
    QVERIFY(QFileInfo::exists(packedCopy));

    QVERIFY(QFile::remove(f.src + u"a.txt.zip"_s));
    QCOMPARE(f.run(), 0);
    // The plain item's copy of the deleted zip is removed, while a.txt and the packed copy of
    // z.txt stay.
    QVERIFY(!QFileInfo::exists(f.mirrored(u"a.txt.zip"_s)));
    QCOMPARE(TestEnv::readFile(f.mirrored(u"a.txt"_s)), "Alpha");
    QCOMPARE(entryContent(packedCopy, QString()), QByteArray("Zulu"));
}

QTEST_GUILESS_MAIN(TestPackedVerify)
#include "tst_packedverify.moc"
