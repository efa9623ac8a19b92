#include "TestEnv.h"
#include "platform/AppFolders.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
using Rows = QMap<qint64, QString>; // Id -> "Uhrzeit bActive LastStartedAt(hh:mm) bChanged"
using Change = std::function<void(Recordset&)>;

const QDateTime Morning(QDate(2024, 3, 15), QTime(9, 0));
const QDateTime Noon(QDate(2024, 3, 15), QTime(12, 0));

// Moves table to the definition of this Id.
bool seek(Recordset& table, qint64 id)
{
    for (table.moveFirst(); !table.eof(); table.moveNext()) {
        if (table.field(col::Id).toLongLong() == id)
            return true;
    }
    return false;
}

void addDefinition(Recordset& table, qint64 id, const QString& time)
{
    table.addNew();
    table.setField(col::Id, id);
    table.setField(col::File, QString(u"/jobs/Auftrag "_s + QString::number(id) + u".qvb"_s));
    table.setField(col::Modus, 3);
    table.setField(col::Uhrzeit, time);
    table.setField(col::LastStartedAt, Morning);
    table.setField(col::bActive, true);
    table.setField(col::bChanged, false);
}

// Saves the definitions 1 (daily at 07:00) and 2 (daily at 08:00) as the only ones.
bool saveTwoDefinitions(AppContext& ctx)
{
    locateAutoBackupFile(ctx);
    if (!loadRecordset(ctx))
        return false;
    addDefinition(*ctx.autoBackups, 1, u"07:00"_s);
    addDefinition(*ctx.autoBackups, 2, u"08:00"_s);
    return saveAutoBackups(ctx, SaveBy::User);
}

// The Id the editor gives a new definition: the highest of the table plus 1.
qint64 nextId(const Recordset& table)
{
    qint64 highest = 0;
    for (auto row = table.clone(); !row->eof(); row->moveNext())
        highest = std::max(highest, row->field(col::Id).toLongLong());
    return highest + 1;
}

// Id -> Uhrzeit, bActive, LastStartedAt, bChanged of every definition the file holds.
Rows fileContent(AppContext& ctx)
{
    Recordset file;
    file.openFile(ctx.autoBackupFile, "qvb"_ba, AutoBackupDefinitions::FileVersion, ctx);
    Rows rows;
    for (; !file.eof(); file.moveNext()) {
        QString& row = rows[file.field(col::Id).toLongLong()];
        if (!row.isEmpty())
            qFatal("an Id twice in the definitions file");
        row = file.field(col::Uhrzeit).toString() + u' ' + Recordset::textForm(file.field(col::bActive)) + u' ' +
              file.field(col::LastStartedAt).toDateTime().toString(u"hh:mm"_s) + u' ' +
              Recordset::textForm(file.field(col::bChanged));
    }
    return rows;
}

struct SecondInstance {
    AppContext ctx;
    explicit SecondInstance(TestEnv& env)
        : ctx(env.ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder())
    {
        locateAutoBackupFile(ctx);
    }
};
} // namespace

class TestDefinitionSave : public QObject {
    Q_OBJECT

private slots:
    void concurrentChangesAreMerged_data();
    void concurrentChangesAreMerged();
    void twoProcessesSavingAtOnceLoseNothing();
    void damagedFileIsKeptUntilTheUserSaves();
};

void TestDefinitionSave::concurrentChangesAreMerged_data()
{
    // Both instances read the file with the definitions 1 (07:00) and 2 (08:00); "other" saves first, then
    // "self". The file afterwards, by Id: Uhrzeit, bActive, LastStartedAt (hh:mm), bChanged.
    QTest::addColumn<Change>("other");
    QTest::addColumn<Change>("self");
    QTest::addColumn<Rows>("expected");

    const auto startedAtNoon = [](qint64 id) {
        return [id](Recordset& t) {
            seek(t, id);
            t.setField(col::LastStartedAt, Noon);
        };
    };
    QTest::addRow("the editor's change survives the scheduler's save") << Change([](Recordset& t) {
        seek(t, 1);
        t.setField(col::Uhrzeit, u"18:00"_s);
        t.setField(col::LastStartedAt, Morning.addDays(-7));
        t.setField(col::bChanged, true);
    }) << Change([startedAtNoon](Recordset& t) {
        startedAtNoon(1)(t);
        startedAtNoon(2)(t);
    }) << Rows{{1, u"18:00 True 09:00 True"_s}, {2, u"08:00 True 12:00 False"_s}};
    QTest::addRow("switched off elsewhere, started here: both kept") << Change([](Recordset& t) {
        seek(t, 2);
        t.setField(col::bActive, false);
    }) << Change(startedAtNoon(2)) << Rows{{1, u"07:00 True 09:00 False"_s}, {2, u"08:00 False 12:00 False"_s}};
    QTest::addRow("deleted elsewhere, only started here: stays deleted") << Change([](Recordset& t) {
        seek(t, 2);
        t.deleteRow();
    }) << Change(startedAtNoon(2)) << Rows{{1, u"07:00 True 09:00 False"_s}};
    QTest::addRow("added in both: the later one gets the next Id")
        << Change([](Recordset& t) { addDefinition(t, 3, u"20:00"_s); })
        << Change([](Recordset& t) { addDefinition(t, 3, u"21:00"_s); })
        << Rows{{1, u"07:00 True 09:00 False"_s},
                {2, u"08:00 True 09:00 False"_s},
                {3, u"20:00 True 09:00 False"_s},
                {4, u"21:00 True 09:00 False"_s}};
    QTest::addRow("deleted here, edited elsewhere: deleted") << Change([](Recordset& t) {
        seek(t, 1);
        t.setField(col::Uhrzeit, u"06:00"_s);
    }) << Change([](Recordset& t) {
        seek(t, 1);
        t.deleteRow();
    }) << Rows{{2, u"08:00 True 09:00 False"_s}};
    QTest::addRow("the same field changed in both: the later save wins") << Change([](Recordset& t) {
        seek(t, 2);
        t.setField(col::Uhrzeit, u"10:00"_s);
    }) << Change([](Recordset& t) {
        seek(t, 2);
        t.setField(col::Uhrzeit, u"11:00"_s);
    }) << Rows{{1, u"07:00 True 09:00 False"_s}, {2, u"11:00 True 09:00 False"_s}};
}

void TestDefinitionSave::concurrentChangesAreMerged()
{
    QFETCH(Change, other);
    QFETCH(Change, self);
    QFETCH(Rows, expected);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    QVERIFY(saveTwoDefinitions(ctx));

    SecondInstance second(env);
    QVERIFY(loadRecordset(second.ctx));
    other(*second.ctx.autoBackups);
    QVERIFY(saveAutoBackups(second.ctx, SaveBy::User));

    self(*ctx.autoBackups); // on the table read before the other save
    QVERIFY(saveAutoBackups(ctx));
    QCOMPARE(fileContent(ctx), expected);
    QVERIFY(env.ui.boxes.isEmpty());

    // What this instance holds now is what it saved, and saving again changes nothing.
    const QByteArray saved = TestEnv::readFile(ctx.autoBackupFile);
    QVERIFY(saveAutoBackups(ctx));
    QCOMPARE(TestEnv::readFile(ctx.autoBackupFile), saved);
}

// Two processes each add their definitions one by one, each saving its own table (read once at the start)
// after every addition, at the same time: the file ends with all of them, each under an Id of its own.
void TestDefinitionSave::twoProcessesSavingAtOnceLoseNothing()
{
    constexpr int PerProcess = 25;
    TestEnv env;
    locateAutoBackupFile(*env.ctx);
    const auto addMany = [&env](AppContext& ctx, const QString& hour) {
        QVERIFY(loadRecordset(ctx));
        for (int i = 0; i < PerProcess; ++i) {
            addDefinition(*ctx.autoBackups, nextId(*ctx.autoBackups), hour + u':' + QString::number(10 + i));
            QVERIFY(saveAutoBackups(ctx, SaveBy::User));
        }
        QVERIFY(env.ui.boxes.isEmpty());
    };

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        SecondInstance second(env);
        addMany(second.ctx, u"05"_s);
        _exit(QTest::currentTestFailed() ? 1 : 0);
    }
    addMany(*env.ctx, u"06"_s);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QStringList times;
    for (const QString& row : fileContent(*env.ctx))
        times << row.section(u' ', 0, 0);
    QCOMPARE(times.size(), 2 * PerProcess);
    for (int i = 0; i < PerProcess; ++i) {
        QVERIFY(times.contains(u"05:"_s + QString::number(10 + i)));
        QVERIFY(times.contains(u"06:"_s + QString::number(10 + i)));
    }
}

// A definitions file that cannot be read is never written over by the program's own saves (the scheduler's
// stamps); the user's save keeps it beside the new one.
void TestDefinitionSave::damagedFileIsKeptUntilTheUserSaves()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    QVERIFY(saveTwoDefinitions(ctx));
    const QByteArray whole = TestEnv::readFile(ctx.autoBackupFile);
    const QByteArray damaged = whole.chopped(10); // the last definition cut short
    env.writeFile(u"data/Quarvel Software/atb3.dta"_s, damaged);

    // Read while damaged: a message, the definitions before the damage, and no save by the program.
    env.restartContext();
    AppContext& later = *env.ctx;
    locateAutoBackupFile(later);
    QVERIFY(!loadRecordset(later));
    QCOMPARE(later.autoBackups->recordCount(), 1);
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY(env.ui.boxes[0].text.startsWith(u"Fehler beim Ladevorgang der automatischen Datensicherungen! ("_s));
    later.autoBackups->moveFirst();
    later.autoBackups->setField(col::LastStartedAt, Noon);
    QVERIFY(!saveAutoBackups(later));
    QCOMPARE(TestEnv::readFile(later.autoBackupFile), damaged);

    // Damaged after a good read: the program's save reports it and writes nothing.
    SecondInstance second(env);
    env.writeFile(u"data/Quarvel Software/atb3.dta"_s, whole);
    QVERIFY(loadRecordset(second.ctx));
    env.writeFile(u"data/Quarvel Software/atb3.dta"_s, damaged);
    second.ctx.autoBackups->moveFirst();
    second.ctx.autoBackups->setField(col::LastStartedAt, Noon);
    QVERIFY(!saveAutoBackups(second.ctx));
    QCOMPARE(TestEnv::readFile(later.autoBackupFile), damaged);
    QCOMPARE(env.ui.boxes.size(), 2);
    QVERIFY(env.ui.boxes[1].text.startsWith(u"Fehler beim Ladevorgang der automatischen Datensicherungen! ("_s));

    // The user saves: the damaged file is kept aside, and the user is told where.
    QVERIFY(saveAutoBackups(later, SaveBy::User));
    QCOMPARE(TestEnv::readFile(later.autoBackupFile + u".###"_s), damaged);
    QCOMPARE(env.ui.boxes.size(), 3);
    QCOMPARE(env.ui.boxes[2].text,
             u"Die unlesbare Datei wurde unter "_s + later.autoBackupFile + u".### aufbewahrt."_s);
    QCOMPARE(fileContent(later), (Rows{{1, u"07:00 True 12:00 False"_s}}));
}

QTEST_GUILESS_MAIN(TestDefinitionSave)
#include "tst_definitionsave.moc"
