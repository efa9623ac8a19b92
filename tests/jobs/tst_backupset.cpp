/*
 * Exercises job files: loadBackupSet and saveBackupSet move one Recordset between disk and
 * ctx.job, where item rows, exclusion rows and a properties row share the columns of jobColumns.
 * The tests cover round trips, files lacking a column or cut short, foreign files and those with a
 * higher format number, missing files, the chooser and dialogs used when no name is given, the
 * question about unsaved changes, and the .b~k safety copy kept when a save fails. Smaller helpers
 * follow: the property list in sOption1, the recent files list, job titles, the UTF-8 width limit
 * of path fields and the application data folder. State shared between calls lives in ctx.job
 * (table, fileName, changed, caption); dialogs take answers and file names queued on env.ui in the
 * order they are asked.
 */
#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "store/AppDataFolder.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {
// Fills many fields of a folder item so that a round trip losing any of them fails the comparison.
JobItem folderItem()
{
    JobItem item;
    item.backupFrom = u"/home/anna/Dokumente"_s;
    item.backupTo = u"/media/anna/STICK/Sicherung"_s;
    item.includeSubFolders = true;
    item.checked = true;
    item.keepVersions = true;
    item.preservePath = false;
    item.encrypted = true;
    item.zipFormat = ZipFormat::Zipped;
    item.discWriteSpeed = 8;
    return item;
}

// A special source item with non-ASCII text in its target and info, to check that such text
// survives the file.
JobItem mailItem()
{
    JobItem item;
    item.backupFrom = u"Mozilla Thunderbird"_s;
    item.backupTo = u"/srv/Sicherung/Größe"_s;
    item.specialSourceKind = SpecialSource::Thunderbird;
    item.specialSourceInfo = u"Profil ä"_s;
    return item;
}

// A new job with two items, exclusions of both kinds, scripts and properties, marked as changed.
void fillJob(AppContext& ctx)
{
    // An empty name with true as third argument starts a new empty job without asking for a file;
    // resetJob relies on the same call.
    QVERIFY(loadBackupSet(ctx, {}, true, false, {}));
    Recordset& table = *ctx.job.table;
    // addItem returns the id given to the item: 1, then 2.
    QCOMPARE(JobItems::addItem(table, folderItem()), 1);
    QCOMPARE(JobItems::addItem(table, mailItem()), 2);
    // Exclusions live in rows of their own: JobExclusionRowId for the whole job,
    // itemExclusionRowId(n) for item n.
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, {u"*.tmp"_s, u"/home/anna/.cache"_s});
    JobItems::setExclusionRows(table, JobItems::itemExclusionRowId(1), {u"/home/anna/Dokumente/alt"_s});
    JobItems::setExclusionRows(table, JobItems::itemExclusionRowId(2), {u"Papierkorb"_s});
    // The new job has no properties row yet, so this write creates one; the setField calls below
    // rely on where it leaves the cursor.
    setTaskProperty(table, u"CHK"_s, u"1"_s);
    table.setField(JobColumn::BackupFrom, u"/usr/local/bin/vorher.sh"_s); // the cursor is on the properties row
    table.setField(JobColumn::sOption2, u"anna@example.org"_s);
    // These flags live in ctx.job, not in the table; changed is set by hand as an edit would.
    ctx.job.onlyChangedFiles = false;
    ctx.job.changed = true;
}

// A saved job file with one item, for the tests that open one.
QString savedJob(TestEnv& env, const QString& name)
{
    // The jobs folder is created first so saveBackupSet has a folder to write into.
    const QString path = env.path(u"jobs/"_s + name);
    QDir().mkpath(env.path(u"jobs"_s));
    AppContext& ctx = *env.ctx;
    loadBackupSet(ctx, {}, true, false, {});
    JobItems::addItem(*ctx.job.table, folderItem());
    // An empty path tells the caller the save failed; the tests check for it.
    if (!saveBackupSet(ctx, path))
        return {};
    return path;
}

// Puts the job of a saved file into a state with nothing loaded.
void resetJob(AppContext& ctx)
{
    // changed is cleared first so loadBackupSet has no unsaved changes to ask about.
    ctx.job.changed = false;
    loadBackupSet(ctx, {}, true, false, {});
}

// Column order of a job table, 14 columns, also used to work out the file layout in
// jobFileCutShortIsNeverLoadedShort.
const QStringList jobColumns = {u"IdBackup"_s,   u"BackupFrom"_s, u"BackupTo"_s, u"IncludeSubFolders"_s,
                                u"Checked"_s,    u"bOption1"_s,   u"bOption2"_s, u"sOption1"_s,
                                u"sOption2"_s,   u"iOption1"_s,   u"iOption2"_s, u"bPreservePath"_s,
                                u"bEncrypted"_s, u"iZipFormat"_s};
} // namespace

class TestBackupSet : public QObject {
    Q_OBJECT

private slots:
    void jobRoundTripsWithItemsPropertiesAndExclusions();
    void olderFileWithoutPreservePathOpensWithTrue();
    void storedSourceAndZipCodes_data();
    void storedSourceAndZipCodes();
    void missingFile_data();
    void missingFile();
    void incompatibleFileStartsAnEmptyJob();
    void jobFileCutShortIsNeverLoadedShort_data();
    void jobFileCutShortIsNeverLoadedShort();
    void newerVersion_data();
    void newerVersion();
    void emptyNameAsksThroughChooserOrDialog();
    void unsavedChanges_data();
    void unsavedChanges();
    void neverSavedJobAsksForAName();
    void failedSaveKeepsThePreviousFile();
    void properties_data();
    void properties();
    void recentList_data();
    void recentList();
    void jobTitle_data();
    void jobTitle();
    void fitsField_data();
    void fitsField();
    void appDataFolder();
};

void TestBackupSet::jobRoundTripsWithItemsPropertiesAndExclusions()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    fillJob(ctx);
    // An unnamed job shows this placeholder in the caption.
    QCOMPARE(ctx.job.caption, u"Quarvel Backup - (Ungespeicherter Auftrag)"_s);
    const QString path = env.path(u"Täglich.qvb"_s);
    QVERIFY(saveBackupSet(ctx, path));
    QCOMPARE(ctx.job.fileName, path);
    QVERIFY(!ctx.job.changed);
    QCOMPARE(ctx.job.caption, u"Quarvel Backup - Täglich"_s);
    // A first save leaves no .b~k safety copy behind.
    QVERIFY(!QFile::exists(path + u".b~k"_s));
    // The saved path becomes the first recent file.
    QCOMPARE(recentFiles(ctx.registry).first(), path);

    resetJob(ctx);
    // A named file with false as third argument opens that file.
    QVERIFY(loadBackupSet(ctx, path, false, false, {}));
    Recordset& table = *ctx.job.table;
    QCOMPARE(table.columnNames(), jobColumns);
    JobItem first = folderItem();
    first.idBackup = 1;
    JobItem second = mailItem();
    second.idBackup = 2;
    // Ids come back as assigned; the properties and exclusion rows are not read as items.
    QCOMPARE(JobItems::readItems(table), (QList<JobItem>{first, second}));
    QCOMPARE(JobItems::exclusionRows(table, JobItems::JobExclusionRowId),
             (QStringList{u"*.tmp"_s, u"/home/anna/.cache"_s}));
    // The stored 1 wins over the default 0.
    QCOMPARE(taskProperty(table, u"CHK"_s, u"0"_s), u"1"_s);
    // taskProperty leaves the cursor on the properties row, so its other fields can be read
    // straight away.
    QCOMPARE(table.field(JobColumn::BackupFrom).toString(), u"/usr/local/bin/vorher.sh"_s);
    QCOMPARE(table.field(JobColumn::sOption2).toString(), u"anna@example.org"_s);
    QVERIFY(!ctx.job.onlyChangedFiles);
    QCOMPARE(ctx.job.caption, u"Quarvel Backup - Täglich"_s);
    QVERIFY(env.ui.boxes.isEmpty());

    // Removing an item takes its exclusion rows along and leaves the others.
    JobItems::removeItem(table, 1);
    QCOMPARE(JobItems::readItems(table), (QList<JobItem>{second}));
    QVERIFY(JobItems::exclusionRows(table, JobItems::itemExclusionRowId(1)).isEmpty());
    QCOMPARE(JobItems::exclusionRows(table, JobItems::itemExclusionRowId(2)), QStringList{u"Papierkorb"_s});
    QCOMPARE(JobItems::exclusionRows(table, JobItems::JobExclusionRowId).size(), 2);
    // Ids are not reused: with only item 2 left, the next new id is 3.
    QCOMPARE(JobItems::newItemId(table), 3);

    // Saving over the existing file replaces it and removes the safety copy again.
    ctx.job.onlyChangedFiles = true;
    // Saving over an existing file: the .b~k copy made on the way is removed again once the write
    // succeeds.
    QVERIFY(saveBackupSet(ctx, path));
    QVERIFY(!QFile::exists(path + u".b~k"_s));
    resetJob(ctx);
    QVERIFY(loadBackupSet(ctx, path, false, false, {}));
    QCOMPARE(JobItems::readItems(*ctx.job.table), (QList<JobItem>{second}));
    // onlyChangedFiles is stored in the file and restored on load.
    QVERIFY(ctx.job.onlyChangedFiles);
}

void TestBackupSet::olderFileWithoutPreservePathOpensWithTrue()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    Recordset older;
    // The reduced layout is rebuilt from jobColumns without bPreservePath, choosing types by name:
    // text of width 255 for Backup* and sOption*, Boolean for the b* names and the two flags,
    // Integer for the rest.
    for (const QString& name : jobColumns) {
        if (name == u"bPreservePath"_s)
            continue;
        const bool text = name.startsWith(u"Backup"_s) || name.startsWith(u"sOption"_s);
        const bool flag = name.startsWith(u'b') || name == u"IncludeSubFolders"_s || name == u"Checked"_s;
        older.appendColumn(name, text ? RsType::VarChar : flag ? RsType::Boolean : RsType::Integer, text ? 255 : 0);
    }
    for (int id : {1, 2}) {
        older.addNew();
        older.setField(JobColumn::IdBackup, id);
        older.setField(JobColumn::BackupFrom, QString(u"/quelle/"_s + QString::number(id)));
        older.setField(JobColumn::Checked, true);
    }
    const QString path = env.path(u"alt.qvb"_s);
    // Format number 200 loads without a question, unlike the 211 in newerVersion.
    older.saveFile(path, "qvb"_ba, 200.0f, ctx.translator);

    QVERIFY(loadBackupSet(ctx, path, false, false, {}));
    const QList<JobItem> items = JobItems::readItems(*ctx.job.table);
    QCOMPARE(items.size(), 2);
    for (const JobItem& item : items) {
        // The column missing from the file is added and filled with true for every item.
        QVERIFY(item.preservePath);
        QVERIFY(item.checked);
    }
    QCOMPARE(items[1].backupFrom, u"/quelle/2"_s);
    QVERIFY(ctx.job.table->columnNames().contains(u"bPreservePath"_s));
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestBackupSet::storedSourceAndZipCodes_data()
{
    QTest::addColumn<qint32>("sourceCode");
    QTest::addColumn<qint32>("zipCode");
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("zipped");
    QTest::addRow("files, plain") << 0 << 0 << false << false;
    // Only 0 means a plain file source or no zipping; 5, 255 and -3 are kept as they are and count
    // as special or zipped.
    QTest::addRow("Thunderbird, zipped") << 4 << 1 << true << true;
    QTest::addRow("codes of a later version") << 5 << 255 << true << true;
    QTest::addRow("negative source code") << -3 << 2 << true << true;
}

void TestBackupSet::storedSourceAndZipCodes()
{
    // The codes of a job file are read as they are: any source code but 0 is a special source (a run reports
    // it as not supported), any zip code but 0 zips. Writing the item stores the same codes again.
    QFETCH(qint32, sourceCode);
    QFETCH(qint32, zipCode);
    QFETCH(bool, special);
    QFETCH(bool, zipped);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    Recordset stored;
    JobItems::appendJobColumns(stored);
    stored.addNew();
    stored.setField(JobColumn::IdBackup, 1);
    stored.setField(JobColumn::BackupFrom, u"/quelle"_s);
    stored.setField(JobColumn::iOption1, sourceCode);
    stored.setField(JobColumn::iZipFormat, zipCode);
    const QString path = env.path(u"codes.qvb"_s);
    stored.saveFile(path, "qvb"_ba, 200.0f, ctx.translator);

    QVERIFY(loadBackupSet(ctx, path, false, false, {}));
    Recordset& table = *ctx.job.table;
    // value(0) gives a default item if nothing was read, so the comparisons below then fail
    // instead of crashing.
    const JobItem item = JobItems::readItems(table).value(0);
    QCOMPARE(item.isSpecialSource(), special);
    QCOMPARE(item.zipped(), zipped);

    // The item is written back as a new row; the loop finds it by id rather than assuming where
    // addItem left the cursor.
    const qint32 copyId = JobItems::addItem(table, item);
    table.moveFirst();
    while (!table.eof() && table.field(JobColumn::IdBackup).toInt() != copyId)
        table.moveNext();
    QVERIFY(!table.eof());
    QCOMPARE(table.field(JobColumn::iOption1).toInt(), sourceCode);
    QCOMPARE(table.field(JobColumn::iZipFormat).toInt(), zipCode);
}

void TestBackupSet::missingFile_data()
{
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("reported");
    QTest::addRow("reported") << false << false << true;
    QTest::addRow("suppressed") << true << false << false;
    // A silent run reports a missing file even when suppress is set.
    QTest::addRow("suppressed but silent run") << true << true << true;
}

void TestBackupSet::missingFile()
{
    QFETCH(bool, suppress);
    QFETCH(bool, silent);
    QFETCH(bool, reported);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // A job is loaded first, so the checks below show a failed load drops it instead of keeping
    // it.
    QVERIFY(!savedJob(env, u"da.qvb"_s).isEmpty());
    ctx.run.silentMode = silent;
    const QString missing = env.path(u"jobs/weg.qvb"_s);

    QVERIFY(!loadBackupSet(ctx, missing, false, suppress, {}));
    QCOMPARE(env.ui.boxes.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(env.ui.boxes[0].text, u"Der Auftrag "_s + missing +
                                           u" kann nicht gefunden werden.\nÜberprüfen Sie, ob die Datei existiert, "
                                           u"und das Laufwerk korrekt angeschlossen ist."_s);
        QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
    }
    // After the failure the job is new and empty: no name, no rows, all columns, placeholder
    // caption.
    QVERIFY(ctx.job.fileName.isEmpty());
    QCOMPARE(ctx.job.table->recordCount(), 0);
    QCOMPARE(ctx.job.table->columnNames(), jobColumns);
    QCOMPARE(ctx.job.caption, u"Quarvel Backup - (Ungespeicherter Auftrag)"_s);
}

void TestBackupSet::incompatibleFileStartsAnEmptyJob()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // Content that is not a job file is refused as incompatible.
    const QString path = env.writeFile(u"fremd.qvb"_s, QByteArray("<?xml version=\"1.0\"?><rs:data/>"));
    QVERIFY(!loadBackupSet(ctx, path, false, false, {}));
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text, path + u": Datei nicht kompatibel"_s);
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
    QVERIFY(QFile::exists(path)); // a job file is left where it is
    QVERIFY(ctx.job.fileName.isEmpty());
    QCOMPARE(ctx.job.table->recordCount(), 0);
}

void TestBackupSet::jobFileCutShortIsNeverLoadedShort_data()
{
    // Cut positions: a byte count, or (from the rows on) a row number and the bytes of it that are kept.
    QTest::addColumn<qint64>("cutInHeader");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bytesOfRow");
    QTest::addColumn<QString>("message"); // %1: the file
    const QString incompatible = u"%1: Datei nicht kompatibel"_s;
    const QString damaged = u"Fehler beim Öffnen des Auftrages: %1 (Die Datei ist beschädigt; Eintrag %2 konnte "
                            u"nicht gelesen werden.)"_s;
    // A cut 150 bytes into the file.
    QTest::addRow("inside the header") << 150LL << 0 << 0 << incompatible;
    // 211 + 44 * 3 + 10 = 353 bytes, ten bytes into the fourth column entry, taking the same sizes
    // as rowsStart below.
    QTest::addRow("inside the column directory") << 211LL + 44 * 3 + 10 << 0 << 0 << incompatible;
    // Cuts inside the rows name the damaged entry by its row number, here 1 and 3.
    QTest::addRow("inside the first row") << 0LL << 1 << 1 << damaged.arg(u"%1"_s, u"1"_s);
    QTest::addRow("inside the third row") << 0LL << 3 << 300 << damaged.arg(u"%1"_s, u"3"_s);
    // -1 means the file minus its last byte; the row number for the message is filled in by the
    // test body.
    QTest::addRow("last byte missing") << 0LL << -1 << -1 << damaged;
}

// A job file cut short (a copy to a full disk, a transfer broken off) loses its last items: it is refused with
// a message naming the item, never loaded with the items that could be read. (A cut exactly between two rows
// leaves a whole file of fewer rows: the format has no row count to tell.)
void TestBackupSet::jobFileCutShortIsNeverLoadedShort()
{
    QFETCH(qint64, cutInHeader);
    QFETCH(int, row);
    QFETCH(int, bytesOfRow);
    QFETCH(QString, message);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    fillJob(ctx);
    const QString whole = env.path(u"ganz.qvb"_s);
    QVERIFY(saveBackupSet(ctx, whole));
    const int rows = ctx.job.table->recordCount();
    const QByteArray bytes = TestEnv::readFile(whole);
    // Assumed layout: 211 bytes, then 44 per column, then rows of equal width; with 14 columns the
    // rows start at byte 827.
    const qint64 rowsStart = 211 + 44 * jobColumns.size();
    const qint64 rowWidth = (bytes.size() - rowsStart) / rows;
    // Checks the rows really are of equal width, so each computed cut falls in the row it names.
    QCOMPARE(rowsStart + rowWidth * rows, bytes.size());

    qint64 cut = cutInHeader;
    if (row > 0)
        cut = rowsStart + rowWidth * (row - 1) + bytesOfRow;
    else if (row < 0)
        cut = bytes.size() - 1;
    if (row < 0)
        message = message.arg(u"%1"_s, QString::number(rows));
    // The shortened copy is written under another name, so the whole file stays for the final
    // check.
    const QString path = env.writeFile(u"gekürzt.qvb"_s, bytes.left(cut));
    resetJob(ctx);
    env.ui.boxes.clear();
    QVERIFY(!loadBackupSet(ctx, path, false, false, {}));
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text, message.arg(path));
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
    QCOMPARE(ctx.job.table->recordCount(), 0);
    QVERIFY(ctx.job.fileName.isEmpty());
    QCOMPARE(TestEnv::readFile(path), bytes.left(cut)); // the file is left as it is

    // The whole file loads with all its rows.
    QVERIFY(loadBackupSet(ctx, whole, false, false, {}));
    QCOMPARE(ctx.job.table->recordCount(), rows);
}

void TestBackupSet::newerVersion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addRow("loaded anyway") << vb::Yes;
    QTest::addRow("declined") << vb::No;
}

void TestBackupSet::newerVersion()
{
    QFETCH(int, answer);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QString path = savedJob(env, u"neu.qvb"_s);
    QByteArray content = TestEnv::readFile(path);
    const float newer = 211.0f;
    // The format number sits as a 4-byte float at byte 3; 211 is written over it in the host's
    // byte order, which the file needs to be little-endian.
    content.replace(3, 4, QByteArray(reinterpret_cast<const char*>(&newer), 4)); // little-endian host
    env.writeFile(u"jobs/neu.qvb"_s, content);
    resetJob(ctx);

    // The queued answer goes to the question about the higher format number, which is always the
    // first box.
    env.ui.queueAnswer(answer);
    QCOMPARE(loadBackupSet(ctx, path, false, false, {}), answer == vb::Yes);
    QCOMPARE(env.ui.boxes[0].buttons, vb::YesNo | vb::Exclamation);
    if (answer == vb::Yes) {
        QCOMPARE(env.ui.boxes.size(), 1);
        QCOMPARE(JobItems::readItems(*ctx.job.table).size(), 1);
        QCOMPARE(ctx.job.fileName, path);
    } else {
        // Declining adds a second, critical box and leaves an empty unnamed job.
        QCOMPARE(env.ui.boxes.size(), 2);
        QCOMPARE(env.ui.boxes[1].text, u"Fehler beim Öffnen des Auftrages: "_s + path +
                                           u" (Diese Datei wurde mit einer unbekannten Version von Quarvel "
                                           u"Backup erstellt.)"_s);
        QCOMPARE(env.ui.boxes[1].buttons, vb::Critical);
        QVERIFY(ctx.job.fileName.isEmpty());
        QCOMPARE(ctx.job.table->recordCount(), 0);
    }
}

void TestBackupSet::emptyNameAsksThroughChooserOrDialog()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QString jobFolder = defaultJobFolder(ctx);
    const QString current = savedJob(env, u"aktuell.qvb"_s);
    const QString other = savedJob(env, u"anderer.qvb"_s);
    QVERIFY(loadBackupSet(ctx, current, false, false, {}));

    // In the job folder: the chooser, without editing.
    env.ui.queueFile(other);
    // A folder inside the default job folder opens the chooser at the job folder itself, not at
    // the subfolder given.
    QVERIFY(loadBackupSet(ctx, {}, false, false, jobFolder + u"Unterordner"_s));
    QCOMPARE(env.ui.chooserFolders, QStringList{jobFolder});
    QCOMPARE(ctx.job.fileName, other);

    // Elsewhere: the file dialog in the given folder; cancelling keeps the job.
    env.ui.queueFile(QString()); // cancelled
    // A folder outside the job folder gets the file dialog; a cancelled dialog returns false and
    // the loaded job stays.
    QVERIFY(!loadBackupSet(ctx, {}, false, false, env.path(u"jobs"_s)));
    QCOMPARE(env.ui.fileDialogs.size(), 1);
    QCOMPARE(env.ui.fileDialogs[0].initialFolder, env.path(u"jobs"_s));
    QCOMPARE(env.ui.fileDialogs[0].filter, u"Backup Auftrag (*.qvb)|*.qvb"_s);
    QCOMPARE(env.ui.fileDialogs[0].defaultExtension, u"*.qvb"_s);
    QCOMPARE(env.ui.fileDialogs[0].flags, 34822);
    QCOMPARE(ctx.job.fileName, other);
    QCOMPARE(JobItems::readItems(*ctx.job.table).size(), 1);

    // No folder: the dialog in the default job folder, which is created first.
    QDir(jobFolder).removeRecursively();
    env.ui.queueFile(QString()); // cancelled
    QVERIFY(!loadBackupSet(ctx, {}, false, false, {}));
    QCOMPARE(env.ui.fileDialogs[1].initialFolder, jobFolder);
    QVERIFY(QFileInfo(jobFolder).isDir());
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestBackupSet::unsavedChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("neverSaved");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("changesOnDisk");
    // Cancel keeps the current job; No opens the next without saving; Yes saves, then opens; Yes
    // on a never-saved job opens a save dialog, and cancelling that aborts the open.
    QTest::addRow("cancel") << vb::Cancel << false << false << false;
    QTest::addRow("no") << vb::No << false << true << false;
    QTest::addRow("yes saves first") << vb::Yes << false << true << true;
    QTest::addRow("yes, save dialog cancelled") << vb::Yes << true << false << false;
}

void TestBackupSet::unsavedChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, neverSaved);
    QFETCH(bool, opened);
    QFETCH(bool, changesOnDisk);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QString current = savedJob(env, u"aktuell.qvb"_s);
    const QString next = savedJob(env, u"naechster.qvb"_s);
    // A never-saved job starts empty; otherwise the saved job with one item is loaded.
    if (neverSaved)
        resetJob(ctx);
    else
        QVERIFY(loadBackupSet(ctx, current, false, false, {}));
    const QString before = ctx.job.fileName;
    JobItems::addItem(*ctx.job.table, mailItem());
    ctx.job.changed = true;

    env.ui.queueAnswer(answer);
    // Answers are taken in the order asked: the question first, then the save dialog.
    if (neverSaved)
        env.ui.queueFile(QString()); // the save dialog is cancelled
    QCOMPARE(loadBackupSet(ctx, next, false, false, {}), opened);
    QCOMPARE(env.ui.boxes[0].text, u"Möchten Sie die Änderungen am aktuellen Auftrag speichern?"_s);
    QCOMPARE(env.ui.boxes[0].buttons, vb::YesNoCancel | vb::Question);
    QCOMPARE(ctx.job.fileName, opened ? next : before);
    if (!opened) { // the changes are still there
        QVERIFY(ctx.job.changed);
        // The added item is still there: 0 + 1 for a new job, 1 + 1 for the saved one.
        QCOMPARE(JobItems::readItems(*ctx.job.table).size(), neverSaved ? 1 : 2);
    }
    if (!neverSaved) {
        // changed is cleared so reopening the current file does not ask again; its item count
        // shows whether Yes wrote the changes.
        ctx.job.changed = false;
        QVERIFY(loadBackupSet(ctx, current, false, false, {}));
        QCOMPARE(JobItems::readItems(*ctx.job.table).size(), changesOnDisk ? 2 : 1);
    }
}

void TestBackupSet::neverSavedJobAsksForAName()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    fillJob(ctx);
    env.ui.queueFile(QString()); // the save dialog is cancelled
    QVERIFY(!saveBackupSet(ctx, {}));
    QCOMPARE(env.ui.fileDialogs.size(), 1);
    const FileDialogRequest dialog = env.ui.fileDialogs[0];
    // The save dialog's default extension is .qvb, where the open dialog uses *.qvb.
    QCOMPARE(dialog.defaultExtension, u".qvb"_s);
    QCOMPARE(dialog.flags, 34822);
    QCOMPARE(dialog.initialFolder, defaultJobFolder(ctx));
    QVERIFY(QFileInfo(dialog.initialFolder).isDir());
    // A cancelled save keeps the job changed and unnamed.
    QVERIFY(ctx.job.changed);
    QVERIFY(ctx.job.fileName.isEmpty());

    const QString chosen = defaultJobFolder(ctx) + u"Woche.qvb"_s;
    env.ui.queueFile(chosen);
    QVERIFY(saveBackupSet(ctx, {}));
    QCOMPARE(ctx.job.fileName, chosen);
    QCOMPARE(ctx.job.caption, u"Quarvel Backup - Woche"_s);
    QVERIFY(!ctx.job.changed);
    QVERIFY(QFile::exists(chosen));
}

void TestBackupSet::failedSaveKeepsThePreviousFile()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QString path = savedJob(env, u"voll.qvb"_s);
    const QByteArray previous = TestEnv::readFile(path);
    // Twenty more items make the new file larger than the limit set below.
    for (int i = 0; i < 20; ++i)
        JobItems::addItem(*ctx.job.table, mailItem());
    ctx.job.changed = true;

    // A file size limit lets the safety copy through and makes the larger new file fail as a full disk would.
    rlimit savedLimit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    rlimit limited = savedLimit;
    // Old size plus 100 bytes: the safety copy, as large as the old file, fits; the new file does
    // not.
    limited.rlim_cur = static_cast<rlim_t>(previous.size() + 100);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the process; with it ignored, the
    // write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool savedOk = saveBackupSet(ctx, path);
    // Limit and handler are restored before any check, since a failing QVERIFY returns at once and
    // would leave them set for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!savedOk);
    // The original file is untouched and the safety copy holds the same bytes.
    QCOMPARE(TestEnv::readFile(path), previous);
    QCOMPARE(TestEnv::readFile(path + u".b~k"_s), previous);
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
    // The message is the system's text for EFBIG.
    QCOMPARE(env.ui.boxes[0].text, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QVERIFY(ctx.job.changed);
    const QStringList leftovers = QDir(env.path(u"jobs"_s)).entryList(QDir::Files);
    // Only the file and its copy remain, so no partial file is left in the folder.
    QCOMPARE(leftovers, (QStringList{u"voll.qvb"_s, u"voll.qvb.b~k"_s}));

    // The next successful save removes the copy.
    QVERIFY(saveBackupSet(ctx, path));
    QVERIFY(!QFile::exists(path + u".b~k"_s));
}

void TestBackupSet::properties_data()
{
    QTest::addColumn<QString>("list"); // empty: the job has no properties row
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");    // written when not empty
    QTest::addColumn<QString>("expected"); // the value read, or the list after the write

    // Names are matched without case: chk finds CHK.
    QTest::addRow("read") << u"IKR=0;CHK=1;"_s << u"chk"_s << QString() << u"1"_s;
    QTest::addRow("read absent gives default") << u"IKR=0;"_s << u"CHK"_s << QString() << u"default"_s;
    QTest::addRow("read empty gives default") << u"CHK=;"_s << u"CHK"_s << QString() << u"default"_s;
    // The last entry may lack its ;.
    QTest::addRow("read last without ;") << u"IKR=0;CHK=1"_s << u"CHK"_s << QString() << u"1"_s;
    // A name that merely ends in the searched one is found: XCHK answers for CHK, and a write
    // changes LOGCHK.
    QTest::addRow("read finds longer name") << u"XCHK=1;"_s << u"CHK"_s << QString() << u"1"_s;
    QTest::addRow("read without row") << QString() << u"IKR"_s << QString() << u"default"_s;
    QTest::addRow("write appends") << u"IKR=0;"_s << u"CHK"_s << u"1"_s << u"IKR=0;CHK=1;"_s;
    // A write replaces the value of an entry spelled in any case and writes the matched name as
    // given (ikr becomes IKR); a missing ; is added.
    QTest::addRow("write replaces any case") << u"ikr=1;CHK=0;"_s << u"IKR"_s << u"0"_s << u"IKR=0;CHK=0;"_s;
    QTest::addRow("write changes longer name") << u"LOGCHK=0;"_s << u"CHK"_s << u"1"_s << u"LOGCHK=1;"_s;
    QTest::addRow("write last without ;") << u"IKR=0;CHK=1"_s << u"CHK"_s << u"0"_s << u"IKR=0;CHK=0;"_s;
    // Without a properties row, a write creates one.
    QTest::addRow("write creates row") << QString() << u"NAP"_s << u"2"_s << u"NAP=2;"_s;
}

void TestBackupSet::properties()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    Recordset table;
    JobItems::appendJobColumns(table);
    // The properties row sits between two items, so lookups must pass item rows.
    JobItems::addItem(table, folderItem());
    if (!list.isEmpty()) {
        table.addNew();
        table.setField(JobColumn::IdBackup, JobItems::PropertiesRowId);
        table.setField(JobColumn::sOption1, list);
    }
    JobItems::addItem(table, mailItem());
    table.moveFirst();

    if (value.isEmpty()) {
        QCOMPARE(taskProperty(table, name, u"default"_s), expected);
        // Without a properties row the read runs the cursor to eof.
        QCOMPARE(table.eof(), list.isEmpty());
    } else {
        setTaskProperty(table, name, value);
        QCOMPARE(table.field(JobColumn::sOption1).toString(), expected);
        // Two item rows plus one properties row, whether it existed or was just created.
        QCOMPARE(table.recordCount(), 3);
        QCOMPARE(JobItems::readItems(table).size(), 2);
    }
    if (!table.eof()) // the cursor stays on the properties row
        QCOMPARE(table.field(JobColumn::IdBackup).toInt(), JobItems::PropertiesRowId);
}

void TestBackupSet::recentList_data()
{
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("expected");
    // The list always has four slots, unused ones empty.
    QTest::addRow("newest first") << QStringList{u"/a"_s, u"/b"_s} << QStringList{u"/b"_s, u"/a"_s, {}, {}};
    QTest::addRow("fifth drops the oldest")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s, u"/e"_s} << QStringList{u"/e"_s, u"/d"_s, u"/c"_s, u"/b"_s};
    QTest::addRow("third moves to the top")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s, u"/b"_s} << QStringList{u"/b"_s, u"/d"_s, u"/c"_s, u"/a"_s};
    QTest::addRow("top again") << QStringList{u"/a"_s, u"/b"_s, u"/b"_s} << QStringList{u"/b"_s, u"/a"_s, {}, {}};
    // An empty path is skipped.
    QTest::addRow("empty ignored") << QStringList{u"/a"_s, QString()} << QStringList{u"/a"_s, {}, {}, {}};
    // Paths are compared exactly, so /a and /A are two entries.
    QTest::addRow("exact comparison") << QStringList{u"/a"_s, u"/A"_s} << QStringList{u"/A"_s, u"/a"_s, {}, {}};
    // Relative paths are made absolute against the current folder and cleaned, so both name the
    // same file and appear once.
    QTest::addRow("relative made absolute") << QStringList{u"Neu.qvb"_s, u"./x/../Neu.qvb"_s}
                                            << QStringList{QDir::currentPath() + u"/Neu.qvb"_s, {}, {}, {}};
}

void TestBackupSet::recentList()
{
    QFETCH(QStringList, opened);
    QFETCH(QStringList, expected);
    TestEnv env;
    for (const QString& path : opened)
        addToRecentFiles(env.ctx->registry, path);
    env.restartContext(); // read back from the settings file
    QCOMPARE(recentFiles(env.ctx->registry), expected);
}

void TestBackupSet::jobTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addRow("job file") << u"/home/anna/Daily.qvb"_s << u"Daily"_s;
    QTest::addRow("no folder") << u"Daily.qvb"_s << u"Daily"_s;
    QTest::addRow("no extension") << u"/home/anna/Daily"_s << u"Daily"_s;
    // Only a final dot followed by exactly three characters is stripped: .qvb and .abc go, .gz and
    // .c stay, and a dot in a folder name does not count.
    QTest::addRow("other three letters") << u"/x.y/Job.abc"_s << u"Job"_s;
    QTest::addRow("longer extension kept") << u"/a/Archiv.tar.gz"_s << u"Archiv.tar.gz"_s;
    QTest::addRow("short name") << u"/a/b.c"_s << u"b.c"_s;
    // A name that is only .qvb leaves an empty title.
    QTest::addRow("extension only") << u"/a/.qvb"_s << QString();
}

void TestBackupSet::jobTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(titleOfJob(path), title);
}

void TestBackupSet::fitsField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    // Width counts UTF-8 bytes: ä takes two, so 127 of them plus one letter is 255 bytes and fits,
    // while 128 are 256 and do not.
    QTest::addRow("255 bytes") << QString(255, u'a') << true;
    QTest::addRow("256 bytes") << QString(256, u'a') << false;
    QTest::addRow("127 umlauts and one letter") << QString(127, u'ä') + u'a' << true;
    QTest::addRow("128 umlauts are 256 bytes") << QString(128, u'ä') << false;
    QTest::addRow("empty") << QString() << true;
}

void TestBackupSet::fitsField()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QCOMPARE(JobItems::fitsField(text, JobItems::PathFieldWidth), fits);
}

void TestBackupSet::appDataFolder()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // TestEnv points the user data folder at data/; the default job folder lies below it.
    QCOMPARE(appDataPath(ctx), env.path(u"data/"_s));
    QCOMPARE(defaultJobFolder(ctx), env.path(u"data/Quarvel Software/Backup/"_s));
    // In service mode the data folder is varlib/; appDataPathFor with false still gives the user
    // folder.
    ctx.serviceMode = true;
    QCOMPARE(appDataPath(ctx), env.path(u"varlib/"_s));
    QCOMPARE(appDataPathFor(ctx, false), env.path(u"data/"_s));

    // Without a platform folder: the "Shell Folders" value, then "/".
    ctx.serviceMode = false;
    // Without these variables no platform folder can be found, so the path falls back to /, and
    // once the Shell Folders value is set, to that value with a slash added.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    QCOMPARE(appDataPath(ctx), u"/"_s);
    ctx.registry.setTextValue(RegRoot::CurrentUser,
                              u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s, u"AppData"_s,
                              env.path(u"roaming"_s));
    QCOMPARE(appDataPath(ctx), env.path(u"roaming/"_s));
}

QTEST_GUILESS_MAIN(TestBackupSet)
#include "tst_backupset.moc"
