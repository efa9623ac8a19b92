// The backup tree, the search, the original location of a copy, and the safety of writing restored files, on
// backup folders laid out by hand.
#include "TestEnv.h"
#include "engine/BackupFile.h"
#include "engine/DrivePath.h"
#include "engine/PackedCopy.h"
#include "engine/PackedCopyMark.h"
#include "engine/ZipComponent.h"
#include "restore/BackupLocation.h"
#include "restore/BackupSearch.h"
#include "restore/BackupTree.h"
#include "restore/LocalBackupSource.h"
#include "restore/PasswordCandidates.h"
#include "restore/RestoreRun.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {
// A zip at path holding one entry stored under entryName, with the mark of packed copies as its comment when marked.
void writeZip(const QString& path, const char* entryName, const QByteArray& content, bool marked = false)
{
    QDir().mkpath(QFileInfo(path).path());
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    zip_source_t* data = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    QVERIFY(zip_file_add(archive, entryName, data, 0) >= 0);
    const QByteArray mark = PackedCopyMark::comment().toUtf8();
    QVERIFY(!marked || zip_set_archive_comment(archive, mark.constData(), zip_uint16_t(mark.size())) == 0);
    QCOMPARE(zip_close(archive), 0);
}

void setModified(const QString& path, qint64 seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList texts(const std::vector<std::unique_ptr<BackupTree::Node>>& nodes)
{
    QStringList list;
    for (const auto& node : nodes)
        list << (node->kind == BackupTree::Kind::Placeholder ? u"~"_s : node->key + u'|' + node->image());
    return list;
}

// Every entry below folder (links listed, not followed), relative, sorted.
QStringList entriesBelow(const QString& folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << it.next().mid(folder.size());
    list.sort();
    return list;
}
} // namespace

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    void originalFolder_data();
    void originalFolder();
    void treeListsLazilyAndTicksOnlyWhatIsLoaded();
    void treeTellsWhyAFolderCannotBeListed();
    void searchFindsNamesAndContentWithinBlocks();
    void remoteAndTapeSayNotAvailable();
    void nothingIsWrittenThroughLinks();
    void zipEntryNamesNeverBecomePaths();
    void onlyPackedCopiesAreUnpacked();
    void existingFilesFollowTheOverwriteAnswer();
    void aFailedFileIsReportedAndTheRestGoesOn();
    void filesWithoutAPlaceHereAreReported();
    void theArchiveStampStaysInTheBackup();
};

void TestRestore::originalFolder_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("original");
    QTest::addColumn<bool>("windows");
    QTest::addRow("root") << u"/bk/ROOT$/home/a/x.doc"_s << u"/home/a/"_s << false;
    QTest::addRow("folder itself") << u"/bk/ROOT$/home/a/"_s << u"/home/a/"_s << false;
    QTest::addRow("file at the root") << u"/bk/ROOT$/x.doc"_s << u"/"_s << false;
    QTest::addRow("first drive folder counts") << u"/m/C$/ROOT$/x/a"_s << u"C:\\ROOT$\\x\\"_s << true;
    QTest::addRow("windows drive") << u"/media/u/Disk/E$/Daten/a.txt"_s << u"E:\\Daten\\"_s << true;
    QTest::addRow("remote, backslashes") << u"[Remote Backup]/C$\\Users\\x\\a.doc"_s << u"C:\\Users\\x\\"_s << true;
    QTest::addRow("no drive folder") << u"/bk/Data/a.txt"_s << QString() << false;
    QTest::addRow("two letters are no drive") << u"/bk/CD$/a.txt"_s << QString() << false;
    QTest::addRow("a name ending in ROOT$") << u"/bk/xROOT$/a.txt"_s << QString() << false;
}

void TestRestore::originalFolder()
{
    QFETCH(QString, copy);
    QFETCH(QString, original);
    QFETCH(bool, windows);
    const DrivePath::OriginalFolder folder = DrivePath::originalFolder(copy);
    QCOMPARE(folder.path, original);
    QCOMPARE(folder.windowsDrive, windows);
}

void TestRestore::treeListsLazilyAndTicksOnlyWhatIsLoaded()
{
    TestEnv env;
    env.writeFile(u"bk/a.txt"_s, "a");
    env.writeFile(u"bk/a_2011-02-03 04-05-06.txt"_s, "old a");
    env.writeFile(u"bk/a.txt.zip"_s, "z");
    env.writeFile(u"bk/Sub/c.txt"_s, "c");
    env.writeFile(u"bk/Sub/Deep/d.txt"_s, "d");
    QDir().mkpath(env.path(u"bk/Empty"_s));
    LocalBackupSource source(env.path(u"bk"_s));
    BackupTree tree(*env.ctx, source);

    QVERIFY(tree.load(nullptr));
    // Folders first, each with its placeholder; every historized copy is a file of its own.
    QCOMPARE(texts(tree.roots()), (QStringList{u"*Empty|folder"_s, u"*Sub|folder"_s, u"*a.txt|file"_s,
                                               u"*a.txt.zip|file"_s, u"*a_2011-02-03 04-05-06.txt|file"_s}));
    BackupTree::Node& sub = *tree.roots()[1];
    QVERIFY(sub.isUnloaded());

    // Ticking a folder that was not listed ticks that node alone; it is listed and ticked when opened.
    tree.tick(sub, true);
    QVERIFY(sub.isUnloaded());
    tree.expand(sub);
    QCOMPARE(texts(sub.children), (QStringList{u"*Sub/Deep|folder"_s, u"*Sub/c.txt|file"_s}));
    QCOMPARE(sub.image(), u"openfolder"_s);
    QVERIFY(sub.children[0]->checked && sub.children[1]->checked);
    // The deeper folder stays unlisted; unticking reaches what is loaded.
    QVERIFY(sub.children[0]->isUnloaded());
    tree.tick(sub, false);
    QVERIFY(!sub.checked && !sub.children[0]->checked && !sub.children[1]->checked);

    tree.expand(*tree.roots()[0]);
    QVERIFY(tree.roots()[0]->children.empty()); // an empty folder has no children once listed

    // A cancel stops the spreading.
    tree.tickAll(true, [] { return false; });
    QVERIFY(!sub.children[1]->checked);
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestRestore::treeTellsWhyAFolderCannotBeListed()
{
    TestEnv env;
    env.writeFile(u"bk/Sub/c.txt"_s, "c");
    LocalBackupSource source(env.path(u"bk"_s));
    BackupTree tree(*env.ctx, source);
    QVERIFY(tree.load(nullptr));
    QVERIFY(QDir(env.path(u"bk/Sub"_s)).removeRecursively());
    env.ui.queueAnswer(vb::OK);
    tree.expand(*tree.roots()[0]);
    QVERIFY(tree.roots()[0]->isUnloaded()); // the placeholder is back: it can be tried again
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY2(env.ui.boxes[0].text.startsWith(u"Der Versuch, das Verzeichnis zu laden, schlug fehl: "_s),
             qPrintable(env.ui.boxes[0].text));
    QVERIFY(env.ui.boxes[0].text.contains(u"Sub"_s));
}

void TestRestore::searchFindsNamesAndContentWithinBlocks()
{
    TestEnv env;
    env.writeFile(u"bk/Bericht.txt"_s, "nothing");
    env.writeFile(u"bk/Sub/notiz.txt"_s, QByteArray(100, ' ') + "ein GeHeImNiS steht hier");
    // The only match straddles the border of the first 8000-byte block.
    env.writeFile(u"bk/Sub/lang.txt"_s, QByteArray(7995, ' ') + "geheimnis");
    env.writeFile(u"bk/Sub/Geheimnisse/x.txt"_s, "x");
    LocalBackupSource source(env.path(u"bk"_s));
    BackupTree tree(*env.ctx, source);
    bool cancel = false;

    QVERIFY(searchBackup(tree, source, u"BERICHT"_s, false, cancel));
    QCOMPARE(texts(tree.roots()), QStringList{u"xBericht.txt|file"_s});

    QVERIFY(searchBackup(tree, source, u"geheimnis"_s, true, cancel));
    QCOMPARE(texts(tree.roots()), (QStringList{u"xSub/notiz.txt|file"_s, u"xSub/Geheimnisse|folder"_s}));
    // A folder hit can be opened like any folder.
    tree.expand(*tree.roots()[1]);
    QCOMPARE(texts(tree.roots()[1]->children), QStringList{u"xSub/Geheimnisse/x.txt|file"_s});

    cancel = true;
    QVERIFY(!searchBackup(tree, source, u"txt"_s, false, cancel));
    QVERIFY(tree.roots().empty());
}

void TestRestore::remoteAndTapeSayNotAvailable()
{
    TestEnv env;
    for (const QString& location : {u"[Remote Backup]/x"_s, u"\\\\.\\Tape0"_s}) {
        const auto source = BackupLocation::sourceFor(*env.ctx, location);
        BackupTree tree(*env.ctx, *source);
        env.ui.queueAnswer(vb::OK);
        QVERIFY(!tree.load(nullptr));
        QVERIFY2(env.ui.boxes.last().text.contains(u"in dieser Version noch nicht verfügbar"_s),
                 qPrintable(env.ui.boxes.last().text));
    }
    QCOMPARE(BackupLocation::kindOf(u"/media/x"_s), BackupLocation::Kind::Folder);
}

void TestRestore::nothingIsWrittenThroughLinks()
{
    TestEnv env;
    env.writeFile(u"bk/Sub/a.txt"_s, "from the backup");
    env.writeFile(u"bk/b.txt"_s, "b from the backup");
    env.writeFile(u"secret.txt"_s, "secret");
    env.writeFile(u"outside/victim.txt"_s, "victim");
    // In the backup: a link to a file outside it, and a link in place of a folder.
    QCOMPARE(::symlink(QFile::encodeName(env.path(u"secret.txt"_s)).constData(),
                       QFile::encodeName(env.path(u"bk/link.txt"_s)).constData()),
             0);
    QCOMPARE(::symlink(QFile::encodeName(env.path(u"outside"_s)).constData(),
                       QFile::encodeName(env.path(u"bk/Linked"_s)).constData()),
             0);
    // In the target: a link where the folder Sub goes, and one where b.txt goes.
    QDir().mkpath(env.path(u"target"_s));
    QCOMPARE(::symlink(QFile::encodeName(env.path(u"outside"_s)).constData(),
                       QFile::encodeName(env.path(u"target/Sub"_s)).constData()),
             0);
    QCOMPARE(::symlink(QFile::encodeName(env.path(u"outside/victim.txt"_s)).constData(),
                       QFile::encodeName(env.path(u"target/b.txt"_s)).constData()),
             0);

    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, env.path(u"target"_s), OverwriteRule::Always});
    run.restoreFolder(QString());

    QCOMPARE(entriesBelow(env.path(u"outside"_s)), QStringList{u"/victim.txt"_s});
    QCOMPARE(TestEnv::readFile(env.path(u"outside/victim.txt"_s)), "victim");
    // b.txt replaced the link itself; the backup's link came back as a link, its target never read.
    QCOMPARE(TestEnv::readFile(env.path(u"target/b.txt"_s)), "b from the backup");
    QVERIFY(!QFileInfo(env.path(u"target/b.txt"_s)).isSymLink());
    QCOMPARE(QFileInfo(env.path(u"target/link.txt"_s)).symLinkTarget(), env.path(u"secret.txt"_s));
    QCOMPARE(QFileInfo(env.path(u"target/Linked"_s)).symLinkTarget(), env.path(u"outside"_s));
    // The folder behind the planted link was refused, and said so.
    QCOMPARE(run.report().failed.size(), 1);
    QVERIFY2(run.report().failed[0].contains(u"Sub"_s), qPrintable(run.report().failed[0]));
}

void TestRestore::zipEntryNamesNeverBecomePaths()
{
    TestEnv env;
    // "x?y.zip" matches its entry "x/y" through the "?" rule: the file is named x?y, never x/y.
    writeZip(env.path(u"bk/x?y.zip"_s), "x/y", "packed", true);
    // Entries whose stored names lead elsewhere do not match: the zip comes back as it is.
    writeZip(env.path(u"bk/up.txt.zip"_s), "../up.txt", "up");
    writeZip(env.path(u"bk/abs.txt.zip"_s), "/tmp/abs.txt", "abs");
    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, env.path(u"target/in"_s), OverwriteRule::Never});
    run.restoreFolder(QString());
    QCOMPARE(run.report().failed, QStringList());
    QCOMPARE(entriesBelow(env.path(u"target"_s)),
             (QStringList{u"/in"_s, u"/in/abs.txt.zip"_s, u"/in/up.txt.zip"_s, u"/in/x?y"_s}));
    QCOMPARE(TestEnv::readFile(env.path(u"target/in/x?y"_s)), "packed");
}

// A ".zip" is unpacked only where this program packed it: a packed copy of today (marked), one packed before copies
// were marked (its times are its source's), but not a zip the user made later. Beside a plain copy of its name it
// never brings back an older content: an old packed copy there comes back as it is, a newer one replaces the plain
// copy (a zip-only item of older versions copied "Projekt.zip" as it was, and now packs it).
void TestRestore::onlyPackedCopiesAreUnpacked()
{
    TestEnv env;
    const qint64 saved = QDateTime(QDate(2024, 1, 10), QTime(10, 0, 0)).toSecsSinceEpoch();
    const QString bk = env.path(u"bk/"_s);
    // Today's packed copy, written by the backup's own packing.
    setModified(env.writeFile(u"src/neu.txt"_s, "neu gepackt"), saved);
    BackupFile packed;
    packed.setSourcePath(env.path(u"src/neu.txt"_s));
    packed.destPath = bk + u"neu.txt.zip"_s;
    packed.zipped = true;
    QDir().mkpath(bk);
    writePackedCopy(*env.ctx, packed, {});
    // A copy packed before the mark: the archive got its source's time.
    setModified(env.writeFile(u"src/alt.txt"_s, "alt gepackt"), saved);
    ZipComponent legacy;
    legacy.addFile(env.path(u"src/alt.txt"_s), QString(), ZipComponent::NoEncryption);
    legacy.save(bk + u"alt.txt.zip"_s);
    setModified(bk + u"alt.txt.zip"_s, saved);
    // The user's own zip of an old file, made a day later.
    writeZip(bk + u"eigen.txt.zip"_s, "eigen.txt", "vom Benutzer gepackt");
    setModified(bk + u"eigen.txt.zip"_s, saved + 86400);
    // An old packed copy beside a newer plain copy of its name.
    setModified(env.writeFile(u"bk/doppelt.txt"_s, "einfach, neuer"), saved + 60);
    writeZip(bk + u"doppelt.txt.zip"_s, "doppelt.txt", "gepackt, älter", true);
    setModified(bk + u"doppelt.txt.zip"_s, saved);
    // A ".zip" copied as it was, and its newer packed copy.
    setModified(env.writeFile(u"bk/Projekt.zip"_s, "Projekt, alte Kopie"), saved);
    writeZip(bk + u"Projekt.zip.zip"_s, "Projekt.zip", "Projekt, neu gepackt", true);
    setModified(bk + u"Projekt.zip.zip"_s, saved + 60);

    LocalBackupSource source(bk);
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, env.path(u"target"_s), OverwriteRule::Always});
    run.restoreFolder(QString());
    QCOMPARE(run.report().failed, QStringList());
    QCOMPARE(entriesBelow(env.path(u"target"_s)),
             (QStringList{u"/Projekt.zip"_s, u"/alt.txt"_s, u"/doppelt.txt"_s, u"/doppelt.txt.zip"_s,
                          u"/eigen.txt.zip"_s, u"/neu.txt"_s}));
    QCOMPARE(TestEnv::readFile(env.path(u"target/neu.txt"_s)), "neu gepackt");
    QCOMPARE(TestEnv::readFile(env.path(u"target/alt.txt"_s)), "alt gepackt");
    QCOMPARE(TestEnv::readFile(env.path(u"target/doppelt.txt"_s)), "einfach, neuer");
    QCOMPARE(TestEnv::readFile(env.path(u"target/doppelt.txt.zip"_s)), TestEnv::readFile(bk + u"doppelt.txt.zip"_s));
    QCOMPARE(TestEnv::readFile(env.path(u"target/eigen.txt.zip"_s)), TestEnv::readFile(bk + u"eigen.txt.zip"_s));
    QCOMPARE(TestEnv::readFile(env.path(u"target/Projekt.zip"_s)), "Projekt, neu gepackt");
}

void TestRestore::existingFilesFollowTheOverwriteAnswer()
{
    struct Case {
        const char* name;
        OverwriteRule rule;
        int answer; // to the question, 0: none asked
        QByteArray content;
    };
    const Case cases[] = {
        {"never", OverwriteRule::Never, 0, "old"},
        {"always", OverwriteRule::Always, 0, "new"},
        {"asked, no", OverwriteRule::Ask, vb::No, "old"},
        {"asked, yes", OverwriteRule::Ask, vb::Yes, "new"},
        {"asked, cancel", OverwriteRule::Ask, vb::Cancel, "old"},
    };
    for (const Case& c : cases) {
        TestEnv env;
        env.writeFile(u"bk/a.txt"_s, "new");
        env.writeFile(u"bk/b.txt"_s, "new b");
        env.writeFile(u"target/a.txt"_s, "old");
        env.writeFile(u"target/b.txt"_s, "old b");
        // A second name for the old file: an atomic replace leaves it whole, a truncating write would not.
        QCOMPARE(::link(QFile::encodeName(env.path(u"target/a.txt"_s)).constData(),
                        QFile::encodeName(env.path(u"old-a.txt"_s)).constData()),
                 0);
        if (c.answer != 0)
            env.ui.queueAnswer(c.answer);
        LocalBackupSource source(env.path(u"bk"_s));
        PasswordCandidates passwords;
        RestoreRun run(*env.ctx, source, passwords, {std::nullopt, env.path(u"target"_s), c.rule});
        run.restoreFolder(QString());
        QCOMPARE(TestEnv::readFile(env.path(u"target/a.txt"_s)), c.content);
        QCOMPARE(TestEnv::readFile(env.path(u"old-a.txt"_s)), "old");
        // Asked once per run: the answer holds for b.txt too.
        QCOMPARE(env.ui.boxes.size(), c.answer != 0 ? 1 : 0);
        const bool replaced = c.content == "new";
        QCOMPARE(TestEnv::readFile(env.path(u"target/b.txt"_s)), replaced ? "new b" : "old b");
        QCOMPARE(run.report().kept.size(), replaced || c.answer == vb::Cancel ? 0 : 2);
        QCOMPARE(run.report().cancelled, c.answer == vb::Cancel);
        QCOMPARE(entriesBelow(env.path(u"target"_s)), (QStringList{u"/a.txt"_s, u"/b.txt"_s}));
    }
}

void TestRestore::aFailedFileIsReportedAndTheRestGoesOn()
{
    TestEnv env;
    env.writeFile(u"bk/a.txt"_s, "a");
    env.writeFile(u"bk/b.txt"_s, "b");
    env.writeFile(u"bk/c.txt"_s, "c");
    QDir().mkpath(env.path(u"target/b.txt/busy"_s)); // a folder where a file goes
    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, env.path(u"target"_s), OverwriteRule::Always});
    run.restoreFolder(QString());
    QCOMPARE(TestEnv::readFile(env.path(u"target/a.txt"_s)), "a");
    QCOMPARE(TestEnv::readFile(env.path(u"target/c.txt"_s)), "c");
    QCOMPARE(run.report().failed.size(), 1);
    QVERIFY2(run.report().failed[0].startsWith(env.path(u"bk/b.txt: "_s)), qPrintable(run.report().failed[0]));
    QCOMPARE(entriesBelow(env.path(u"target"_s)),
             (QStringList{u"/a.txt"_s, u"/b.txt"_s, u"/b.txt/busy"_s, u"/c.txt"_s}));
}

void TestRestore::filesWithoutAPlaceHereAreReported()
{
    TestEnv env;
    env.writeFile(u"bk/C$/Users/x/a.txt"_s, "from Windows");
    env.writeFile(u"bk/Data/b.txt"_s, "no drive folder");
    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, QString(), OverwriteRule::Never});
    run.restoreFile(u"C$/Users/x/a.txt"_s);
    run.restoreFolder(u"Data"_s);
    const QStringList failed = run.report().failed;
    QCOMPARE(failed.size(), 2);
    QVERIFY2(failed[0].contains(u"Windows"_s) && failed[0].contains(u"C:\\Users\\x\\"_s), qPrintable(failed[0]));
    QCOMPARE(failed[1], u"Original-Speicherort von %1 kann nicht festgestellt werden. Datei übersprungen."_s.arg(
                            env.path(u"bk/Data"_s)));
    QVERIFY(!QFileInfo::exists(u"C:\\Users"_s));
    QCOMPARE(run.report().restored, QStringList());
}

void TestRestore::theArchiveStampStaysInTheBackup()
{
    TestEnv env;
    const QByteArray copy = QFile::encodeName(env.writeFile(u"bk/a.txt"_s, "a"));
    if (::setxattr(copy.constData(), "user.note", "kept", 4, 0) != 0)
        QSKIP("The test folder's file system has no user extended attributes");
    QCOMPARE(::setxattr(copy.constData(), "user.qvb.archived", "1:2:3", 5, 0), 0);
    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, env.path(u"target"_s), OverwriteRule::Never});
    run.restoreFile(u"a.txt"_s);
    const QByteArray restored = QFile::encodeName(env.path(u"target/a.txt"_s));
    char value[16] = {};
    QCOMPARE(::getxattr(restored.constData(), "user.note", value, sizeof value), ssize_t(4));
    QCOMPARE(QByteArray(value), "kept");
    QCOMPARE(::getxattr(restored.constData(), "user.qvb.archived", value, sizeof value), ssize_t(-1));
}

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
