// Restores from backups made by the real run: whole folders, versions by date, packed and encrypted copies.
#include "RunFixture.h"
#include "restore/LocalBackupSource.h"
#include "restore/PasswordCandidates.h"
#include "restore/RestoreRun.h"
#include "store/EncryptionPassword.h"

#include <sys/stat.h>
#include <zip.h>

using namespace runfixture;

namespace {
const QString Password = u"geheim-Passwort"_s;
const QDateTime T1(QDate(2024, 1, 10), QTime(10, 0, 0));
const QDateTime T2(QDate(2024, 2, 10), QTime(10, 0, 0));
const QDateTime T3(QDate(2024, 3, 10), QTime(10, 0, 0));

qint32 addPackedItem(Fixture& f, const QString& from, bool versioned)
{
    JobItem item;
    item.backupFrom = from;
    item.backupTo = f.dst;
    item.includeSubFolders = true;
    item.checked = true;
    item.keepVersions = versioned;
    item.encrypted = true;
    item.zipFormat = ZipFormat::Zipped;
    return JobItems::addItem(f.table(), item);
}

// Writes the source file with content and modification time, then runs the backup.
void backUp(Fixture& f, const QString& relative, const QByteArray& content, const QDateTime& when)
{
    setModified(f.env.writeFile(relative, content), when);
    QCOMPARE(f.run(), 0);
}

// Every file below folder with its content ("name=content"), sorted.
QStringList contentsBelow(const QString& folder)
{
    QStringList list;
    for (const QString& file : filesBelow(folder))
        list << file + u'=' + QString::fromUtf8(TestEnv::readFile(folder + u'/' + file));
    return list;
}

// A restore of the folder relative below the location into target (empty: the original places).
RestoreReport restore(Fixture& f, const QString& location, const QString& relative, const QString& target,
                      std::optional<QDateTime> date = std::nullopt)
{
    LocalBackupSource source(location);
    PasswordCandidates passwords;
    RestoreRun run(f.ctx(), source, passwords, {std::move(date), target, OverwriteRule::Always});
    run.restoreFolder(relative);
    return run.report();
}
// A zip the user made of file with another tool: one entry named after the file, carrying its time.
void zipByHand(const QString& zipPath, const QString& file)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    zip_source_t* data = zip_source_file(archive, QFile::encodeName(file).constData(), 0, 0);
    QVERIFY(data);
    QVERIFY(zip_file_add(archive, QFile::encodeName(QFileInfo(file).fileName()).constData(), data, 0) >= 0);
    QCOMPARE(zip_close(archive), 0);
}
} // namespace

class TestRestoreBackup : public QObject {
    Q_OBJECT

private slots:
    void wholeBackupComesBackAsTheSources();
    void versionByDate_data();
    void versionByDate();
    void encryptedVersionsUnpackWithThePassword();
    void usersOwnZipBesideItsFileComesBackAsItIs_data();
    void usersOwnZipBesideItsFileComesBackAsItIs();
    void zippedItemKeepsAFileAndItsZipApart();
};

void TestRestoreBackup::wholeBackupComesBackAsTheSources()
{
    Fixture f;
    f.addItem(f.src, f.dst, true, true);
    const QString packedSource = f.env.path(u"enc/"_s);
    setModified(f.env.writeFile(u"enc/s.txt"_s, "verschlüsselt"), oldTime, 5);
    ::chmod(QFile::encodeName(f.src + u"Docs/b.txt"_s).constData(), 0640);
    addPackedItem(f, packedSource, false);
    EncryptionPassword::store(f.ctx().registry, Password);
    QCOMPARE(f.run(), 0);
    backUp(f, u"src/a.txt"_s, "Alpha 2", T1); // the first a.txt is kept as a historized copy
    QCOMPARE(filesBelow(f.mirrored(QString())).size(), 4);

    const QString target = f.env.path(u"target"_s);
    RestoreReport report = restore(f, f.mirrored(QString()), QString(), target);
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(contentsBelow(target), contentsBelow(f.src)); // the current versions, no historized copy
    for (const QString& file : filesBelow(f.src)) {
        struct stat original {};
        struct stat restored {};
        QCOMPARE(::stat(QFile::encodeName(f.src + file).constData(), &original), 0);
        QCOMPARE(::stat(QFile::encodeName(target + u'/' + file).constData(), &restored), 0);
        QCOMPARE(restored.st_mode, original.st_mode);
        QCOMPARE(restored.st_mtim.tv_sec, original.st_mtim.tv_sec);
        QCOMPARE(restored.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
    }

    // The encrypted item unpacks with the stored password, under the file's own name.
    report = restore(f, f.dst + u"ROOT$"_s + packedSource, QString(), f.env.path(u"target2"_s));
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(contentsBelow(f.env.path(u"target2"_s)), QStringList{u"s.txt=verschlüsselt"_s});

    // To the original place: a lost source file comes back where it was.
    QVERIFY(QFile::remove(f.src + u"Docs/Deep/c.dat"_s));
    report = restore(f, f.dst, u"ROOT$"_s + f.src.chopped(1), QString());
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(TestEnv::readFile(f.src + u"Docs/Deep/c.dat"_s), "Charlie..");
}

void TestRestoreBackup::versionByDate_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QStringList>("restored");
    const QString c = u"c.txt=never changed"_s;
    QTest::addRow("before the first copy") << QDateTime(QDate(2023, 1, 1), QTime(0, 0)) << QStringList();
    QTest::addRow("before the first version") << QDateTime(QDate(2023, 12, 1), QTime(0, 0)) << QStringList{c};
    QTest::addRow("between versions") << QDateTime(QDate(2024, 1, 20), QTime(0, 0)) << QStringList{u"a.txt=v1"_s, c};
    QTest::addRow("a second before a stamp") << T2.addSecs(-1) << QStringList{u"a.txt=v1"_s, c};
    QTest::addRow("exactly at a stamp") << T2 << QStringList{u"a.txt=v2"_s, c};
    QTest::addRow("after the last") << QDateTime(QDate(2025, 1, 1), QTime(0, 0))
                                    << QStringList{u"a.txt=v3"_s, u"b.txt=new at T3"_s, c};
}

void TestRestoreBackup::versionByDate()
{
    QFETCH(QDateTime, date);
    QFETCH(QStringList, restored);
    Fixture f;
    const QString source = f.env.path(u"v/"_s);
    setModified(f.env.writeFile(u"v/c.txt"_s, "never changed"), oldTime);
    f.addItem(source, f.dst, true, true);
    backUp(f, u"v/a.txt"_s, "v1", T1);
    backUp(f, u"v/a.txt"_s, "v2", T2);
    setModified(f.env.writeFile(u"v/b.txt"_s, "new at T3"), T3); // created after the first two backups
    backUp(f, u"v/a.txt"_s, "v3", T3);

    const QString target = f.env.path(u"target"_s);
    const RestoreReport report = restore(f, f.dst + u"ROOT$"_s + source, QString(), target, date);
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(contentsBelow(target), restored);
}

void TestRestoreBackup::encryptedVersionsUnpackWithThePassword()
{
    Fixture f;
    const QString source = f.env.path(u"p/"_s);
    addPackedItem(f, source, true);
    EncryptionPassword::store(f.ctx().registry, Password);
    backUp(f, u"p/a.txt"_s, "first", T1);
    backUp(f, u"p/a.txt"_s, "second", T2);
    const QString location = f.dst + u"ROOT$"_s + source;
    QCOMPARE(filesBelow(location).size(), 2); // a.txt.zip and its historized copy

    // The stored password was changed since: the candidates fail, the question is cancelled, nothing is left.
    EncryptionPassword::store(f.ctx().registry, u"anders"_s);
    f.env.ui.queueInput(std::nullopt);
    const QString target = f.env.path(u"target"_s);
    RestoreReport report = restore(f, location, QString(), target, T1.addDays(1));
    QVERIFY(report.cancelled);
    QCOMPARE(report.failed.size(), 1);
    QCOMPARE(filesBelow(target), QStringList());

    // The right password typed: the version of that day, unpacked under the file's name.
    f.env.ui.queueInput(Password);
    report = restore(f, location, QString(), target, T1.addDays(1));
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(contentsBelow(target), QStringList{u"a.txt=first"_s});
}

void TestRestoreBackup::usersOwnZipBesideItsFileComesBackAsItIs_data()
{
    QTest::addColumn<bool>("sameSecond"); // the zip was written in the second its file was last saved
    QTest::addColumn<bool>("byDate");
    QTest::addRow("zipped later") << false << false;
    QTest::addRow("zipped later, by date") << false << true;
    QTest::addRow("zipped in the same second") << true << false;
    QTest::addRow("zipped in the same second, by date") << true << true;
}

// A plain item holds the user's own "report.pdf.zip" (an older report.pdf in it) beside "report.pdf": a restore of
// the folder brings back both files as they were, never the old report over the new one.
void TestRestoreBackup::usersOwnZipBesideItsFileComesBackAsItIs()
{
    QFETCH(bool, sameSecond);
    QFETCH(bool, byDate);
    Fixture f;
    const QString source = f.env.path(u"u/"_s);
    setModified(f.env.writeFile(u"u/report.pdf"_s, "alter Bericht"), T1);
    zipByHand(source + u"report.pdf.zip"_s, source + u"report.pdf"_s);
    setModified(source + u"report.pdf.zip"_s, sameSecond ? T1 : T2);
    const QByteArray usersZip = TestEnv::readFile(source + u"report.pdf.zip"_s);
    setModified(f.env.writeFile(u"u/report.pdf"_s, "neuer Bericht"), T3);
    f.addItem(source, f.dst);
    QCOMPARE(f.run(), 0);

    const QString target = f.env.path(u"target"_s);
    const std::optional<QDateTime> date = byDate ? std::optional(T3.addDays(1)) : std::nullopt;
    const RestoreReport report = restore(f, f.dst + u"ROOT$"_s + source, QString(), target, date);
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(report.restored.size(), 2);
    QCOMPARE(filesBelow(target), (QStringList{u"report.pdf"_s, u"report.pdf.zip"_s}));
    QCOMPARE(TestEnv::readFile(target + u"/report.pdf"_s), "neuer Bericht"_ba);
    QCOMPARE(TestEnv::readFile(target + u"/report.pdf.zip"_s), usersZip);
}

// In a zipped item "a.txt" and "a.txt.zip" have places of their own (the ".zip" is packed too), a second run finds
// both current, and the restore brings both back.
void TestRestoreBackup::zippedItemKeepsAFileAndItsZipApart()
{
    Fixture f;
    const QString source = f.env.path(u"z/"_s);
    setModified(f.env.writeFile(u"z/a.txt"_s, "Alpha"), T1);
    zipByHand(source + u"a.txt.zip"_s, source + u"a.txt"_s);
    setModified(source + u"a.txt.zip"_s, T2);
    const QByteArray usersZip = TestEnv::readFile(source + u"a.txt.zip"_s);
    JobItem item;
    item.backupFrom = source;
    item.backupTo = f.dst;
    item.checked = true;
    item.zipFormat = ZipFormat::Zipped;
    JobItems::addItem(f.table(), item);
    QCOMPARE(f.run(), 0);
    const QString location = f.dst + u"ROOT$"_s + source;
    QCOMPARE(filesBelow(location), (QStringList{u"a.txt.zip"_s, u"a.txt.zip.zip"_s}));
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.ctx().run.backedUpFiles, 0);

    const QString target = f.env.path(u"target"_s);
    const RestoreReport report = restore(f, location, QString(), target);
    QCOMPARE(report.failed, QStringList());
    QCOMPARE(filesBelow(target), (QStringList{u"a.txt"_s, u"a.txt.zip"_s}));
    QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), "Alpha"_ba);
    QCOMPARE(TestEnv::readFile(target + u"/a.txt.zip"_s), usersZip);
}

QTEST_GUILESS_MAIN(TestRestoreBackup)
#include "tst_restorebackup.moc"
