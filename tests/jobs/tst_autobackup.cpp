/*
 * Exercises the store of automatic backup definitions: finding and taking over the definitions
 * file, loading it (adding columns a file lacks), saving it, setting an unreadable file aside,
 * repointing or dropping definitions when a job file is renamed or deleted, and the change stamp
 * kept in the registry. Each test builds its own TestEnv, whose AppContext holds the shared state:
 * the definitions path in autoBackupFile, the loaded table in autoBackups, the registry and the
 * clock. locateAutoBackupFile has to run before loadRecordset and saveAutoBackups, since it sets
 * the path they use; failedSaveShowsTheRightsHint sets that path by hand instead. Messages shown
 * are recorded in env.ui.boxes, and answers to questions are queued beforehand with queueAnswer.
 */
#include "TestEnv.h"
#include "scheduler/AutoBackupChangeStamp.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Column order loadRecordset must produce: the first 18 names are those of the older file built in
// olderFileGainsColumnsAndRoundTrips, and Nachholen, bChanged and bActive follow them, 21 columns
// in all.
const QStringList allColumns = {
    u"Id"_s,        u"File"_s,          u"Description"_s,   u"Modus"_s,         u"Stunden"_s,   u"Uhrzeit"_s,
    u"Wochentag"_s, u"bWhileWorking"_s, u"Minuten"_s,       u"LastStartedAt"_s, u"iOption1"_s,  u"sOption1"_s,
    u"bOption1"_s,  u"bOption2"_s,      u"dExecutionDay"_s, u"dNachholenDay"_s, u"DriveName"_s, u"AdjustPath"_s,
    u"Nachholen"_s, u"bChanged"_s,      u"bActive"_s};

// Adds a definition for a job file to the loaded table.
void addDefinition(Recordset& table, int id, const QString& jobFile)
{
    // addNew appends a row and makes it current, so the setField calls here and those the callers
    // make afterwards all write into the new row.
    table.addNew();
    table.setField(col::Id, id);
    table.setField(col::File, jobFile);
    table.setField(col::Modus, 3);
}

// Lists the File field of every row in table order; it walks a clone because the table is const,
// so the caller's cursor is left where it was.
QStringList jobFiles(const Recordset& table)
{
    QStringList files;
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext())
        files << cursor->field(col::File).toString();
    return files;
}
} // namespace

class TestAutoBackup : public QObject {
    Q_OBJECT

private slots:
    void olderFileGainsColumnsAndRoundTrips();
    void missingFileGivesAnEmptyTable();
    void unreadableFileIsSetAside();
    void failedSaveShowsTheRightsHint();
    void renameTaskRepointsDefinitions();
    void renameTaskLeavesAnUnreadFileAlone();
    void deletedJobLosesItsDefinitions();
    void olderDefinitionsFileIsTakenOver_data();
    void olderDefinitionsFileIsTakenOver();
    void changeStampRoundTrips();
};

void TestAutoBackup::olderFileGainsColumnsAndRoundTrips()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // Besides setting autoBackupFile, locateAutoBackupFile decides where the file lives; with no
    // file anywhere it is simply atb3.dta in the data folder.
    locateAutoBackupFile(ctx);
    QCOMPARE(ctx.autoBackupFile, env.path(u"data/Quarvel Software/atb3.dta"_s));

    // A file of a version that knew neither Nachholen, bChanged nor bActive.
    Recordset full;
    // The full column set is built only to copy its first 18 column definitions (name, type, size)
    // into older, giving a file with the last three columns missing.
    appendAutoBackupColumns(full);
    Recordset older;
    for (const auto& column : full.columnList()->columns.first(18))
        older.appendColumn(column->name, column->dataType, column->definedSize);
    const QDateTime lastStart(QDate(2024, 3, 14), QTime(7, 0));
    // The two rows differ in Modus and in which timing fields are set, so the checks after
    // reloading show each row keeps its own values.
    addDefinition(older, 1, u"/jobs/Täglich.qvb"_s);
    older.setField(col::Uhrzeit, u"07:00"_s);
    older.setField(col::LastStartedAt, lastStart);
    addDefinition(older, 2, u"/jobs/Intervall.qvb"_s);
    older.setField(col::Modus, 5);
    older.setField(col::Minuten, 120);
    // Format number 100 is read without any question; renameTaskLeavesAnUnreadFileAlone uses 101
    // to get the question.
    older.saveFile(ctx.autoBackupFile, "qvb"_ba, 100.0f, ctx.translator);

    // Loading adds the three missing columns and fills them in every existing row: Nachholen and
    // bActive true, bChanged false.
    QVERIFY(loadRecordset(ctx));
    Recordset& table = *ctx.autoBackups;
    QCOMPARE(table.columnNames(), allColumns);
    QCOMPARE(table.recordCount(), 2);
    for (table.moveFirst(); !table.eof(); table.moveNext()) {
        QCOMPARE(table.field(col::Nachholen).toBool(), true);
        QCOMPARE(table.field(col::bChanged).toBool(), false);
        QCOMPARE(table.field(col::bActive).toBool(), true);
    }
    // Only the second row is edited, so the reload must show bActive false there and still true on
    // the first.
    table.moveLast();
    table.setField(col::bActive, false);
    // 32767, the largest signed 16-bit value, has to come back unchanged.
    table.setField(col::Minuten, 32767);
    QVERIFY(saveAutoBackups(ctx));

    // The second load must restore row order, the time and date fields and both edits.
    QVERIFY(loadRecordset(ctx));
    Recordset& reread = *ctx.autoBackups;
    QCOMPARE(jobFiles(reread), (QStringList{u"/jobs/Täglich.qvb"_s, u"/jobs/Intervall.qvb"_s}));
    reread.moveFirst();
    QCOMPARE(reread.field(col::Uhrzeit).toString(), u"07:00"_s);
    QCOMPARE(reread.field(col::LastStartedAt).toDateTime(), lastStart);
    QCOMPARE(reread.field(col::bActive).toBool(), true);
    reread.moveNext();
    QCOMPARE(reread.field(col::Modus).toInt(), 5);
    QCOMPARE(reread.field(col::Minuten).toInt(), 32767);
    QCOMPARE(reread.field(col::bActive).toBool(), false);
    // The whole run of take-over, load, save and reload shows no message.
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestAutoBackup::missingFileGivesAnEmptyTable()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    // The data folder is created even though no definitions file exists yet.
    QVERIFY(QFileInfo(env.path(u"data/Quarvel Software"_s)).isDir());
    // A missing file is not an error: the table comes back empty but with all 21 columns, ready
    // for new rows.
    QVERIFY(loadRecordset(ctx));
    QCOMPARE(ctx.autoBackups->columnNames(), allColumns);
    QCOMPARE(ctx.autoBackups->recordCount(), 0);
    QVERIFY(env.ui.boxes.isEmpty());

    // Saved without rows: the column directory only, read back as such.
    QVERIFY(saveAutoBackups(ctx));
    // A saved file without rows must load as an empty table rather than be refused.
    QVERIFY(loadRecordset(ctx));
    QCOMPARE(ctx.autoBackups->columnNames(), allColumns);
    QCOMPARE(ctx.autoBackups->recordCount(), 0);
}

void TestAutoBackup::unreadableFileIsSetAside()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    const QString path = ctx.autoBackupFile;
    // Content that is not a recordset file, plus a file already at the .### name, so the set-aside
    // name has to avoid it.
    const QByteArray foreign("<xml>ein anderes Format</xml>");
    env.writeFile(u"data/Quarvel Software/atb3.dta"_s, foreign);
    env.writeFile(u"data/Quarvel Software/atb3.dta.###"_s, "von frueher");

    // The load fails and the unreadable file no longer sits at its path.
    QVERIFY(!loadRecordset(ctx));
    QVERIFY(!QFile::exists(path));
    // Set aside beside the one of an earlier time, which stays: neither is lost.
    QCOMPARE(TestEnv::readFile(path + u".###"_s), "von frueher"_ba);
    // The .### name is taken, so the file gets .2.### instead; the second message names that path.
    QCOMPARE(TestEnv::readFile(path + u".2.###"_s), foreign);
    // Two messages: first the incompatibility report, then a system-modal one naming where the
    // file was kept.
    QCOMPARE(env.ui.boxes.size(), 2);
    QCOMPARE(env.ui.boxes[0].text, path + u": Datei nicht kompatibel"_s);
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
    QCOMPARE(env.ui.boxes[1].text,
             u"Fehler beim Ladevorgang der automatischen Datensicherungen! (Datei nicht kompatibel)\n\n"
             u"Die unlesbare Datei wurde unter "_s +
                 path + u".2.### aufbewahrt."_s);
    QCOMPARE(env.ui.boxes[1].buttons, vb::Critical | vb::SystemModal);
    // After the failure the table is still usable: empty, with all columns.
    QCOMPARE(ctx.autoBackups->columnNames(), allColumns);
    QCOMPARE(ctx.autoBackups->recordCount(), 0);
}

void TestAutoBackup::failedSaveShowsTheRightsHint()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // The folder fehlt is never created, so loading finds no file and succeeds while saving into
    // it must fail.
    ctx.autoBackupFile = env.path(u"fehlt/atb3.dta"_s);
    QVERIFY(loadRecordset(ctx));
    QVERIFY(!saveAutoBackups(ctx));
    QCOMPARE(env.ui.boxes.size(), 1);
    const QString text = env.ui.boxes[0].text;
    // Only the start and end are compared: the reason between the parentheses is not fixed by this
    // code.
    QVERIFY2(text.startsWith(u"Fehler beim Speichern von: "_s + ctx.autoBackupFile + u"\n\n("_s), qPrintable(text));
    QVERIFY2(text.endsWith(u")\n\nMöglicherweise müssen Sie Administrator-Rechte haben, um geplante Sicherungen "
                           u"speichern zu können!"_s),
             qPrintable(text));
    // The rights hint comes as an information box, not a critical one.
    QCOMPARE(env.ui.boxes[0].buttons, vb::Information);
}

void TestAutoBackup::renameTaskRepointsDefinitions()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    // writeFile returns the full path, which is what definitions store in File.
    const QString oldJob = env.writeFile(u"jobs/Alt.qvb"_s, "alt");
    const QString newJob = env.writeFile(u"jobs/Neu.qvb"_s, "neu");
    const QString otherJob = env.path(u"jobs/Anderer.qvb"_s);
    QVERIFY(loadRecordset(ctx));
    addDefinition(*ctx.autoBackups, 1, oldJob);
    addDefinition(*ctx.autoBackups, 2, otherJob);
    // The same path in upper case is repointed too (see the result below), so renameJob matches
    // names without regard to case, unlike deleteJobAutoBackups.
    addDefinition(*ctx.autoBackups, 3, oldJob.toUpper());
    QVERIFY(saveAutoBackups(ctx));
    ctx.autoBackups = std::make_unique<Recordset>(); // the rename reads the file itself

    // Afterwards the old job file is gone, the new one keeps its own content, and every matching
    // definition names the new file.
    renameJob(ctx, oldJob, newJob);
    QCOMPARE(jobFiles(*ctx.autoBackups), (QStringList{newJob, otherJob, newJob}));
    QVERIFY(!QFile::exists(oldJob));
    QCOMPARE(TestEnv::readFile(newJob), "neu"_ba);
    const QString definitionsFile = ctx.autoBackupFile;
    env.restartContext(); // ctx is gone from here on
    // The restarted context has no definitions path yet, so it is set by hand before reloading to
    // show the change was saved to disk.
    env.ctx->autoBackupFile = definitionsFile;
    QVERIFY(loadRecordset(*env.ctx));
    QCOMPARE(jobFiles(*env.ctx->autoBackups), (QStringList{newJob, otherJob, newJob}));

    // Renaming a job onto itself never deletes it.
    renameJob(*env.ctx, newJob, newJob);
    // With old and new name equal the file must survive; deleting the old name would delete the
    // job itself.
    QCOMPARE(TestEnv::readFile(newJob), "neu"_ba);
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestAutoBackup::renameTaskLeavesAnUnreadFileAlone()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    const QString oldJob = env.writeFile(u"jobs/Alt.qvb"_s, "alt");
    QVERIFY(loadRecordset(ctx));
    addDefinition(*ctx.autoBackups, 1, oldJob);
    // Format number 101 makes opening this file raise a question before it is read.
    ctx.autoBackups->saveFile(ctx.autoBackupFile, "qvb"_ba, 101.0f, ctx.translator); // a newer version's file
    const QByteArray before = TestEnv::readFile(ctx.autoBackupFile);

    env.ui.queueAnswer(vb::No); // not loaded
    // With the definitions unread, renameJob changes nothing: the definitions file keeps its bytes
    // and the old job file is not deleted.
    renameJob(ctx, oldJob, env.path(u"jobs/Neu.qvb"_s));
    QCOMPARE(TestEnv::readFile(ctx.autoBackupFile), before);
    QVERIFY(QFile::exists(oldJob));
}

void TestAutoBackup::deletedJobLosesItsDefinitions()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    QVERIFY(loadRecordset(ctx));
    // Rows 1 and 3 match the name deleted below exactly, row 2 differs only in case, row 4 is
    // another job.
    addDefinition(*ctx.autoBackups, 1, u"/jobs/a.qvb"_s);
    addDefinition(*ctx.autoBackups, 2, u"/jobs/A.qvb"_s);
    addDefinition(*ctx.autoBackups, 3, u"/jobs/a.qvb"_s);
    addDefinition(*ctx.autoBackups, 4, u"/jobs/b.qvb"_s);
    QVERIFY(saveAutoBackups(ctx));

    // Only exact matches go: A.qvb stays, so deletion compares with case, while renameJob does
    // not.
    deleteJobAutoBackups(ctx, u"/jobs/a.qvb"_s);
    const QStringList remaining{u"/jobs/A.qvb"_s, u"/jobs/b.qvb"_s};
    QCOMPARE(jobFiles(*ctx.autoBackups), remaining);
    // The reload shows the removal was saved, not only made in memory.
    QVERIFY(loadRecordset(ctx));
    QCOMPARE(jobFiles(*ctx.autoBackups), remaining);

    // Nothing deleted: nothing written.
    QVERIFY(QFile::remove(ctx.autoBackupFile));
    // No definition matches, so the file removed above must not come back and the table keeps its
    // two rows.
    deleteJobAutoBackups(ctx, u"/jobs/c.qvb"_s);
    QVERIFY(!QFile::exists(ctx.autoBackupFile));
    QCOMPARE(ctx.autoBackups->recordCount(), 2);
}

void TestAutoBackup::olderDefinitionsFileIsTakenOver_data()
{
    QTest::addColumn<bool>("inProgramFolder");
    QTest::addColumn<bool>("inDataFolder");
    QTest::addColumn<bool>("currentExists");
    QTest::addColumn<QByteArray>("expected"); // content of atb3.dta afterwards, empty: none

    // The program folder's atb.dta is preferred when both older files exist, and an existing
    // atb3.dta stops any take-over.
    QTest::addRow("program folder") << true << false << false << "programm"_ba;
    QTest::addRow("data folder") << false << true << false << "daten"_ba;
    QTest::addRow("program folder first") << true << true << false << "programm"_ba;
    QTest::addRow("current file wins") << true << true << true << "aktuell"_ba;
    QTest::addRow("none") << false << false << false << QByteArray();
}

void TestAutoBackup::olderDefinitionsFileIsTakenOver()
{
    QFETCH(bool, inProgramFolder);
    QFETCH(bool, inDataFolder);
    QFETCH(bool, currentExists);
    QFETCH(QByteArray, expected);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // programFolder ends with a slash; file names are joined to it directly.
    ctx.programFolder = env.path(u"programm/"_s);
    const QString dataFolder = env.path(u"data/Quarvel Software/"_s);
    if (inProgramFolder)
        env.writeFile(u"programm/atb.dta"_s, "programm");
    if (inDataFolder)
        env.writeFile(u"data/Quarvel Software/atb.dta"_s, "daten");
    if (currentExists)
        env.writeFile(u"data/Quarvel Software/atb3.dta"_s, "aktuell");

    // Whatever is found, the path always ends up as atb3.dta in the data folder.
    locateAutoBackupFile(ctx);
    QCOMPARE(ctx.autoBackupFile, dataFolder + u"atb3.dta"_s);
    QCOMPARE(TestEnv::readFile(ctx.autoBackupFile), expected);
    // A file taken over is renamed to atb.dta_old in its own folder; one not taken stays as
    // atb.dta. For program folder first: the program copy is taken and renamed, the data copy
    // stays as it was.
    const bool programTaken = inProgramFolder && !currentExists;
    const bool dataTaken = inDataFolder && !inProgramFolder && !currentExists;
    QCOMPARE(QFile::exists(ctx.programFolder + u"atb.dta"_s), inProgramFolder && !programTaken);
    // readFile of a missing file gives an empty array, which here stands for no _old file.
    QCOMPARE(TestEnv::readFile(ctx.programFolder + u"atb.dta_old"_s), programTaken ? "programm"_ba : QByteArray());
    QCOMPARE(QFile::exists(dataFolder + u"atb.dta"_s), inDataFolder && !dataTaken);
    QCOMPARE(TestEnv::readFile(dataFolder + u"atb.dta_old"_s), dataTaken ? "daten"_ba : QByteArray());
}

void TestAutoBackup::changeStampRoundTrips()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // Without a stored stamp the date is invalid.
    QVERIFY(!autoBackupChangeDate(ctx).isValid());
    // The fixed clock makes the stored text predictable.
    env.clock.set(QDateTime(QDate(2024, 11, 3), QTime(9, 5, 7)));
    stampAutoBackupChange(ctx);
    // The stamp is written under LocalMachine only, as binary data holding the time as
    // day.month.year hours:minutes:seconds text; CurrentUser gets nothing.
    QCOMPARE(ctx.registry.valueType(RegRoot::LocalMachine, RegKeys::Product, u"autobackupdt"_s), RegType::Binary);
    QCOMPARE(ctx.registry.binaryValue(RegRoot::LocalMachine, RegKeys::Product, u"autobackupdt"_s),
             "03.11.2024 09:05:07"_ba);
    QCOMPARE(ctx.registry.valueType(RegRoot::CurrentUser, RegKeys::Product, u"autobackupdt"_s), RegType::None);

    env.restartContext(); // another instance reads it
    // A fresh context reading the same registry parses the text back to the same date and time.
    QCOMPARE(autoBackupChangeDate(*env.ctx), QDateTime(QDate(2024, 11, 3), QTime(9, 5, 7)));
}

QTEST_GUILESS_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
