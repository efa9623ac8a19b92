#include "TestEnv.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// The job file and the definitions file are read by every earlier version and by every later one: their column
// names, type codes, sizes and order are pinned by files of fixed bytes (tests/data/layout, written by hand from
// the documented column tables), not by the program's own column lists.
namespace {
const QString layouts = QStringLiteral(QV_SOURCE_DIR "/tests/data/layout/");

// The item that the job fixture holds.
JobItem fixtureItem()
{
    JobItem item;
    item.idBackup = 1;
    item.backupFrom = u"/home/anna/Dokumente/"_s;
    item.backupTo = u"/media/anna/STICK/Sicherung/"_s;
    item.includeSubFolders = true;
    item.checked = true;
    item.keepVersions = true;
    item.discWriteSpeed = 8;
    item.preservePath = false;
    item.encrypted = true;
    item.zipFormat = ZipFormat::Zipped;
    return item;
}

QDateTime dateNumber(int days, int hours)
{
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime(hours, 0));
}
} // namespace

class TestFileLayouts : public QObject {
    Q_OBJECT

private slots:
    void jobFileIsWrittenAndReadAsTheFixture();
    void definitionsFileIsWrittenAndReadAsTheFixture();
};

void TestFileLayouts::jobFileIsWrittenAndReadAsTheFixture()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QByteArray fixture = TestEnv::readFile(layouts + u"job-layout.qvb"_s);
    QCOMPARE(fixture.size(), 211 + 44 * 14 + 1045); // header, 14 columns, one row

    // Written: header, column directory and the item's row as in the fixture (the properties row follows).
    QVERIFY(loadBackupSet(ctx, {}, true, false, {}));
    QCOMPARE(JobItems::addItem(*ctx.job.table, fixtureItem()), 1);
    const QString saved = env.path(u"Auftrag.qvb"_s);
    QVERIFY(saveBackupSet(ctx, saved));
    const QByteArray written = TestEnv::readFile(saved);
    QCOMPARE(written.left(fixture.size()).toHex(' '), fixture.toHex(' '));

    // Read: the fixture opens with its item.
    const QString copy = env.writeFile(u"Vorlage.qvb"_s, fixture);
    QVERIFY(loadBackupSet(ctx, copy, false, false, {}));
    QCOMPARE(JobItems::readItems(*ctx.job.table), QList<JobItem>{fixtureItem()});
}

void TestFileLayouts::definitionsFileIsWrittenAndReadAsTheFixture()
{
    namespace col = AutoBackupColumn;
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QByteArray fixture = TestEnv::readFile(layouts + u"atb3-layout.dta"_s);
    QCOMPARE(fixture.size(), 211 + 44 * 21 + 1169); // header, 21 columns, one row
    const QList<std::pair<QString, QVariant>> row = {
        {col::Id, 1},
        {col::File, u"/home/anna/Taeglich.qvb"_s},
        {col::Description, u"Daily at 07:00"_s},
        {col::Modus, 3},
        {col::Stunden, 0},
        {col::Uhrzeit, u"07:00"_s},
        {col::Wochentag, 0},
        {col::bWhileWorking, false},
        {col::Minuten, 120},
        {col::LastStartedAt, dateNumber(46000, 6)},
        {col::iOption1, 0},
        {col::sOption1, u"E"_s},
        {col::bOption1, false},
        {col::bOption2, false},
        {col::dExecutionDay, dateNumber(46000, 0)},
        {col::dNachholenDay, dateNumber(45999, 0)},
        {col::DriveName, u"STICK"_s},
        {col::AdjustPath, true},
        {col::Nachholen, true},
        {col::bChanged, false},
        {col::bActive, true},
    };

    // Written: the whole file as the fixture.
    ctx.autoBackupFile = env.path(u"atb3.dta"_s);
    QVERIFY(loadRecordset(ctx)); // no file yet: the empty table with every column
    ctx.autoBackups->addNew();
    for (const auto& [column, value] : row)
        ctx.autoBackups->setField(column, value);
    QVERIFY(saveAutoBackups(ctx));
    QCOMPARE(TestEnv::readFile(ctx.autoBackupFile).toHex(' '), fixture.toHex(' '));

    // Read: the fixture gives the row back.
    ctx.autoBackupFile = env.writeFile(u"Vorlage.dta"_s, fixture);
    QVERIFY(loadRecordset(ctx));
    Recordset& table = *ctx.autoBackups;
    QCOMPARE(table.recordCount(), 1);
    table.moveFirst();
    for (const auto& [column, value] : row)
        QCOMPARE(Recordset::textForm(table.field(column)), Recordset::textForm(value));
}

QTEST_GUILESS_MAIN(TestFileLayouts)
#include "tst_filelayouts.moc"
