/*
 * Checks that Exclusions merges the ExcludedFiles setting, the job's own pattern rows and the
 * FilesNotToBackup registry entries into one list, that per-item patterns are loaded for the item
 * under the table cursor and matched below that item's source folder, and that DontSayList caches
 * its setting. Each slot starts from a fresh TestEnv; the helpers write settings into its registry
 * and build a job whose two items share the source /daten, so only the item id tells their
 * exclusions apart. prepareExcludedList or prepareItemExclusions runs before any query, and the
 * tests count the message boxes and run messages that preparation leaves.
 */
#include "TestEnv.h"
#include "engine/DontSayList.h"
#include "engine/Exclusions.h"
#include "store/JobItems.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// prepareExcludedList reads the FilesNotToBackup entries from this key under LocalMachine, as a
// multi-string value named Entries.
const QString FilesNotToBackupKey = u"SYSTEM\\CurrentControlSet\\Control\\BackupRestore\\FilesNotToBackup"_s;

void setSetting(AppContext& ctx, const QString& name, const QString& value)
{
    // ExcludedFiles and DontSayFailuresAbout are read back from the Settings key under the
    // settings root.
    ctx.registry.setTextValue(ctx.registry.settingsRoot(), RegKeys::Settings, name, value);
}

// A job with the given job patterns (rows -2) and two items on the same source folder.
void makeJob(AppContext& ctx, const QStringList& jobPatterns)
{
    Recordset& table = *ctx.job.table;
    // The job columns must exist before items and exclusion rows are added; the tests later find
    // the two items by the ids 1 and 2.
    JobItems::appendJobColumns(table);
    JobItem item;
    item.backupFrom = u"/daten"_s;
    item.backupTo = u"/media/u/Stick/"_s;
    JobItems::addItem(table, item);
    JobItems::addItem(table, item);
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, jobPatterns);
}

// Moves the cursor onto the item row itemId.
void standOnItem(Recordset& table, qint32 itemId)
{
    table.moveFirst();
    table.find(u"IdBackup = "_s + QString::number(itemId));
    // QVERIFY returns from this helper only, but the failure is still recorded for the running
    // test function.
    QVERIFY(!table.eof());
}
} // namespace

class TestExclusions : public QObject {
    Q_OBJECT
private slots:
    void patternList_data();
    void patternList();
    void filesNotToBackup();
    void invalidPatternReportedOnceAndLeftOut();
    void itemExclusions();
    void itemExclusionsDuplicateKey();
    void dontSayList();
};

void TestExclusions::patternList_data()
{
    QTest::addColumn<QString>("excludedFiles");
    QTest::addColumn<QStringList>("jobPatterns");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("excluded");

    // In the setting, each bar starts a pattern. Matching ignores case, so *.tmp takes x.TMP,
    // while tmp.txt only looks alike.
    const QString tmpBak = u"|*.tmp|*.bak"_s;
    QTest::addRow("type, other case") << tmpBak << QStringList() << u"/daten/x.TMP"_s << true;
    QTest::addRow("second type") << tmpBak << QStringList() << u"/daten/y.bak"_s << true;
    QTest::addRow("name only looks alike") << tmpBak << QStringList() << u"/daten/tmp.txt"_s << false;
    const QString archive = u"|/daten/Archiv/*"_s;
    QTest::addRow("folder itself") << archive << QStringList() << u"/daten/archiv/"_s << true;
    QTest::addRow("below the folder") << archive << QStringList() << u"/daten/Archiv/2019/a.txt"_s << true;
    QTest::addRow("sibling") << archive << QStringList() << u"/daten/Archiv2/"_s << false;
    QTest::addRow("folder without /*") << u"|/daten/Archiv"_s << QStringList() << u"/daten/Archiv/"_s << false;
    QTest::addRow("temp anywhere") << u"|*/temp/*"_s << QStringList() << u"/home/u/Temp/x/y"_s << true;
    QTest::addRow("hash, digit") << u"|/Nr#5/*"_s << QStringList() << u"/Nr15/"_s << true;
    QTest::addRow("hash, itself") << u"|/Nr#5/*"_s << QStringList() << u"/Nr#5/"_s << false;
    QTest::addRow("text before first bar unused") << u"*.doc|*.tmp"_s << QStringList() << u"/a.doc"_s << false;
    // Job patterns are added to the setting's list and still work when the setting is empty.
    QTest::addRow("empty setting, job pattern") << QString() << QStringList{u"*.iso"_s} << u"/x/a.ISO"_s << true;
    QTest::addRow("setting and job pattern") << tmpBak << QStringList{u"*.iso"_s} << u"/x/a.iso"_s << true;
    QTest::addRow("nothing at all") << QString() << QStringList() << u"/x/a.iso"_s << false;
}

void TestExclusions::patternList()
{
    QFETCH(QString, excludedFiles);
    QFETCH(QStringList, jobPatterns);
    QFETCH(QString, path);
    QFETCH(bool, excluded);

    TestEnv env;
    setSetting(*env.ctx, u"ExcludedFiles"_s, excludedFiles);
    makeJob(*env.ctx, jobPatterns);
    Exclusions exclusions;
    exclusions.prepareExcludedList(*env.ctx);
    QCOMPARE(exclusions.isExcludedFile(path), excluded);
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestExclusions::filesNotToBackup()
{
    TestEnv env;
    makeJob(*env.ctx, {});
    const QString tempFolder = env.path(u"tmp"_s);
    qputenv("QV_TEST_EXCLUDE_DIR", tempFolder.toLocal8Bit());
    // The explicit lengths keep the embedded NULs that separate the multi-string's entries,
    // because the char pointer constructor stops at the first NUL.
    const QByteArray entries = QByteArray("/swapfile\0/var/cache/apt /s\0", 28) +
                               QByteArray("%QV_TEST_EXCLUDE_DIR%/* /S\0/data/s\0%QV_UNSET_VARIABLE%/x\0\0", 56);
    env.ctx->registry.setRawValue(RegRoot::LocalMachine, FilesNotToBackupKey, u"Entries"_s, RegType::MultiSz, entries);
    Exclusions exclusions;
    exclusions.prepareExcludedList(*env.ctx);
    // The variable is removed right after preparation, so the later match below tempFolder shows
    // that the expansion already happened there.
    qunsetenv("QV_TEST_EXCLUDE_DIR");

    QVERIFY(exclusions.isExcludedFile(u"/swapfile"));
    // An entry without a switch matches only that exact path, not a file of the same name
    // elsewhere.
    QVERIFY(!exclusions.isExcludedFile(u"/home/swapfile"));
    // " /s": the folder and everything below it
    QVERIFY(exclusions.isExcludedFile(u"/var/cache/apt/"));
    QVERIFY(exclusions.isExcludedFile(u"/var/cache/apt/archives/x.deb"));
    // environment variables are expanded once, at preparation
    QVERIFY(exclusions.isExcludedFile(QString(tempFolder + u"/qvb123"_s)));
    // "/s" that is part of a path is no switch
    QVERIFY(exclusions.isExcludedFile(u"/data/s"));
    QVERIFY(!exclusions.isExcludedFile(u"/data/x"));
    // a variable without a value stays as written
    QVERIFY(exclusions.isExcludedFile(u"%QV_UNSET_VARIABLE%/x"));
}

void TestExclusions::invalidPatternReportedOnceAndLeftOut()
{
    TestEnv env;
    setSetting(*env.ctx, u"ExcludedFiles"_s, u"|/a/[bc|*.tmp"_s);
    makeJob(*env.ctx, {});
    // With a backup running, the unclosed bracket is reported in the run messages and counted as
    // one backup error.
    env.ctx->run.backupRunning = true;
    Exclusions exclusions;
    exclusions.prepareExcludedList(*env.ctx);

    QCOMPARE(env.ui.runMessages.size(), 1);
    QVERIFY(env.ui.runMessages[0].text.startsWith(u"fctIsExcludedFile: "_s));
    QVERIFY(env.ui.runMessages[0].text.contains(u"/a/[bc"_s));
    QCOMPARE(env.ctx->run.backupErrors, 1);
    // the other patterns still work, and testing reports nothing more
    QVERIFY(exclusions.isExcludedFile(u"/a/x.tmp"));
    // The invalid pattern is left out entirely, so even the path it names literally is not
    // excluded.
    QVERIFY(!exclusions.isExcludedFile(u"/a/bc"));
    QCOMPARE(env.ui.runMessages.size(), 1);
}

void TestExclusions::itemExclusions()
{
    TestEnv env;
    makeJob(*env.ctx, {});
    Recordset& table = *env.ctx->job.table;
    // Each item's patterns sit under its own row id, so item 2's *Musik must not reach item 1.
    JobItems::setExclusionRows(table, JobItems::itemExclusionRowId(1), {u"*Fotos"_s, u"*Docs/a.txt"_s});
    JobItems::setExclusionRows(table, JobItems::itemExclusionRowId(2), {u"*Musik"_s});

    Exclusions exclusions;
    standOnItem(table, 1);
    const qint32 position = table.absolutePosition();
    exclusions.prepareItemExclusions(*env.ctx, table);
    // Preparation is handed the same table but puts the cursor back where it was.
    QCOMPARE(table.absolutePosition(), position);
    QVERIFY(env.ui.boxes.isEmpty());

    // During a run: paths below the item's source folder
    QVERIFY(exclusions.isExcludedByItem(u"/daten/Fotos/", true));
    QVERIFY(exclusions.isExcludedByItem(u"/daten/Docs/a.txt", true));
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Docs/", true));
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Fotos2/", true));
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/fotos/", true)); // another folder on Linux
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Musik/", true)); // item 2's
    QVERIFY(!exclusions.isExcludedByItem(u"/other/Fotos/", true));
    // Outside a run the item editor asks with its node keys
    QVERIFY(exclusions.isExcludedByItem(u"*Fotos", false));
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Fotos/", false));

    // The source with its variables expanded replaces the item's BackupFrom
    exclusions.setItemSourceFolder(u"/mnt/daten"_s);
    QVERIFY(exclusions.isExcludedByItem(u"/mnt/daten/Fotos/", true));
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Fotos/", true));

    // The second item on the same source folder is not affected by the first one's exclusions
    standOnItem(table, 2);
    // Preparing for item 2 replaces item 1's patterns instead of adding to them.
    exclusions.prepareItemExclusions(*env.ctx, table);
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Fotos/", true));
    QVERIFY(exclusions.isExcludedByItem(u"/daten/Musik/", true));
}

void TestExclusions::itemExclusionsDuplicateKey()
{
    TestEnv env;
    makeJob(*env.ctx, {});
    Recordset& table = *env.ctx->job.table;
    JobItems::setExclusionRows(table, JobItems::itemExclusionRowId(1), {u"*Fotos"_s, u"*Fotos"_s, u"*Docs"_s});
    standOnItem(table, 1);
    Exclusions exclusions;
    exclusions.prepareItemExclusions(*env.ctx, table);
    // The repeated *Fotos raises exactly one message box, and the distinct patterns still apply.
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY(env.ui.boxes[0].text.startsWith(u"subPrepareExcludedCurrent: 457, "_s));
    QVERIFY(exclusions.isExcludedByItem(u"/daten/Fotos/", true));
    QVERIFY(exclusions.isExcludedByItem(u"/daten/Docs/", true));

    // A cursor at the end names no item: reported, nothing excluded
    table.moveLast();
    table.moveNext();
    // With the cursor past the last row, preparation reports once more and drops the patterns left
    // from item 1.
    exclusions.prepareItemExclusions(*env.ctx, table);
    QCOMPARE(env.ui.boxes.size(), 2);
    QVERIFY(!exclusions.isExcludedByItem(u"/daten/Fotos/", true));
}

void TestExclusions::dontSayList()
{
    TestEnv env;
    Registry& registry = env.ctx->registry;
    DontSayList list;

    // An empty setting is read again at every test
    QVERIFY(!list.isDontSayFile(registry, u"/home/u/a.pst"));
    setSetting(*env.ctx, u"DontSayFailuresAbout"_s, u"|/home/u/a.pst|/home/u/Foto [1.jpg|*.lock"_s);
    QVERIFY(list.isDontSayFile(registry, u"/home/u/A.PST"));
    // An entry that is no valid pattern is still compared as a literal path, and case is ignored
    // here, as with A.PST.
    QVERIFY(list.isDontSayFile(registry, u"/home/u/Foto [1.jpg")); // a path that is no valid pattern
    QVERIFY(list.isDontSayFile(registry, u"/var/x.lock"));
    QVERIFY(!list.isDontSayFile(registry, u"/home/u/b.pst"));

    // A non-empty list is read once, until it is dropped
    setSetting(*env.ctx, u"DontSayFailuresAbout"_s, u"|/home/u/b.pst"_s);
    // Once a non-empty list is cached, the changed setting is ignored until drop() makes the next
    // call read it anew.
    QVERIFY(!list.isDontSayFile(registry, u"/home/u/b.pst"));
    list.drop();
    QVERIFY(list.isDontSayFile(registry, u"/home/u/b.pst"));
    QVERIFY(!list.isDontSayFile(registry, u"/home/u/a.pst"));
}

QTEST_GUILESS_MAIN(TestExclusions)
#include "tst_exclusions.moc"
