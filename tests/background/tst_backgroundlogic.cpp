/*
 * Tests the background instance's logic in-process, without starting the program: the
 * CommandServer answering lines on the local channel and reloading definitions, and runStartUpPass
 * choosing which definitions run at start and whether the instance stays. Each test builds a
 * TestEnv and puts definitions in memory with setDefinitions. Where a reload is involved, it also
 * writes a differing definitions file with saveDefinitionsFile, so the outcome shows which side
 * the server kept. fieldOf reads single cells back by definition id, and send plays a channel
 * client that writes one line and waits for one answer line.
 */
#include "TestEnv.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoBackupStartUpPass.h"
#include "scheduler/CommandServer.h"
#include "scheduler/SilentBackupChannel.h"
#include "store/Recordset.h"

#include <QDir>
#include <QLocalSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// One row of the definitions table. An invalid lastStartedAt leaves that column unset, and changed
// sets the row's bChanged mark.
struct Definition {
    int id;
    int mode;
    bool active = true;
    QDateTime lastStartedAt = {};
    bool changed = false;
};

// Appends one row per definition. The job file name is built from the id, so id 3 gives
// "/jobs/Auftrag 3.qvb"; startUpPassRunsLogOnDefinitions builds the same names to compare the
// runs.
void fillTable(Recordset& table, const QList<Definition>& definitions)
{
    for (const Definition& definition : definitions) {
        table.addNew();
        table.setField(col::Id, definition.id);
        table.setField(col::File, QString(u"/jobs/Auftrag "_s + QString::number(definition.id) + u".qvb"_s));
        table.setField(col::Modus, definition.mode);
        table.setField(col::bActive, definition.active);
        table.setField(col::bChanged, definition.changed);
        // Skipped when invalid, so such a row reads back as an invalid QDateTime, which
        // startUpPassStopsWhenQuit checks for definition 4.
        if (definition.lastStartedAt.isValid())
            table.setField(col::LastStartedAt, definition.lastStartedAt);
    }
}

// Definitions in memory, as the background instance holds them after its start.
void setDefinitions(AppContext& ctx, const QList<Definition>& definitions)
{
    // Replaces the whole in-memory table. The columns have to be appended before fillTable adds
    // rows.
    ctx.autoBackups = std::make_unique<Recordset>();
    appendAutoBackupColumns(*ctx.autoBackups);
    fillTable(*ctx.autoBackups, definitions);
}

// The definitions file as another instance saved it.
void saveDefinitionsFile(AppContext& ctx, const QList<Definition>& definitions)
{
    Recordset file;
    appendAutoBackupColumns(file);
    fillTable(file, definitions);
    // ctx.autoBackupFile has to be set already; every caller runs locateAutoBackupFile first.
    file.saveFile(ctx.autoBackupFile, "qvb"_ba, AutoBackupDefinitions::FileVersion, ctx.translator);
}

// Walks a clone because the table is const. Returns an invalid QVariant when no row has the id.
QVariant fieldOf(const Recordset& table, int id, const QString& column)
{
    for (auto row = table.clone(); !row->eof(); row->moveNext())
        if (row->field(col::Id).toInt() == id)
            return row->field(column);
    return {};
}

// A client of the command channel: sends one line and waits for the answer line.
QByteArray send(QLocalSocket& client, const QByteArray& line)
{
    client.write(line);
    client.flush();
    // qWaitFor keeps events flowing so the answer can arrive. After 5 seconds the "(no answer)"
    // text makes the caller's QCOMPARE fail with a readable value.
    if (!QTest::qWaitFor([&] { return client.canReadLine(); }, 5000))
        return "(no answer)";
    // trimmed drops the line end, so an answer "OK\n" compares equal to "OK".
    return client.readLine().trimmed();
}
} // namespace

class TestBackgroundLogic : public QObject {
    Q_OBJECT

private slots:
    void commandsAreAnsweredOnTheChannel_data();
    void commandsAreAnsweredOnTheChannel();
    void reloadKeepsTheStartTimesOfUnchangedDefinitions();
    void reloadOfAnUnreadableFileIsRefused_data();
    void reloadOfAnUnreadableFileIsRefused();
    void overlongLineIsRefused();
    void channelIsForTheUserOnly();
    void startUpPassRunsLogOnDefinitions_data();
    void startUpPassRunsLogOnDefinitions();
    void startUpPassStopsWhenQuit();
    void startUpPassClearsRunningMarksAndArmsTriggers();
};

void TestBackgroundLogic::commandsAreAnsweredOnTheChannel_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("reloads");

    // The command is matched regardless of case and of a CR before the LF. status and an empty
    // line are still answered OK but must not reload.
    QTest::addRow("reload") << "reload\n"_ba << true;
    QTest::addRow("RELOAD") << "RELOAD\n"_ba << true;
    QTest::addRow("Reload with CR LF") << "Reload\r\n"_ba << true;
    QTest::addRow("status is accepted and ignored") << "status\n"_ba << false;
    QTest::addRow("empty line") << "\n"_ba << false;
}

void TestBackgroundLogic::commandsAreAnsweredOnTheChannel()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, reloads);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    // The file holds two definitions and memory holds one, so the record count afterwards shows
    // whether a reload took place: 2 if so, 1 if not.
    saveDefinitionsFile(ctx, {{1, 3}, {2, 4}});
    setDefinitions(ctx, {{1, 3}});

    // The channel counts as running only once a server listens on its name.
    QVERIFY(!SilentBackupChannel::backgroundInstanceRuns());
    CommandServer server(ctx);
    QVERIFY(server.listen(SilentBackupChannel::serverName()));
    QVERIFY(SilentBackupChannel::backgroundInstanceRuns());

    QLocalSocket client;
    client.connectToServer(SilentBackupChannel::serverName());
    QVERIFY(client.waitForConnected(2000));
    // The same connection must also answer a second command.
    QCOMPARE(send(client, line), "OK"_ba);
    QCOMPARE(ctx.autoBackups->recordCount(), reloads ? 2 : 1);
    // The connection stays open for the next command.
    QCOMPARE(send(client, "status\n"), "OK"_ba);
    // None of these lines may bring up a message box.
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestBackgroundLogic::reloadKeepsTheStartTimesOfUnchangedDefinitions()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    // Memory and file carry different start times, so the result shows which side each row came
    // from.
    const QDateTime inMemory(QDate(2024, 3, 15), QTime(14, 0));
    const QDateTime inFile(QDate(2024, 3, 1), QTime(8, 0));
    setDefinitions(ctx, {{1, 5, true, inMemory}, {2, 1, true, inMemory}});
    // Another instance edited definition 2 and added 3; definition 1 is unchanged in the file.
    saveDefinitionsFile(ctx, {{1, 5, true, inFile}, {2, 1, false, inFile, true}, {3, 5, true, inFile}});

    CommandServer server(ctx);
    // Runs the command directly, without the socket.
    QVERIFY(server.execute(u"reload"_s));
    const Recordset& table = *ctx.autoBackups;
    QCOMPARE(table.recordCount(), 3);
    // Definition 1 is unchanged in the file and keeps its start time from memory. Definition 2
    // takes everything from the file, including the switch-off, and its bChanged mark is cleared.
    // The new definition 3 comes with the file's time.
    QCOMPARE(fieldOf(table, 1, col::LastStartedAt).toDateTime(), inMemory);
    QCOMPARE(fieldOf(table, 2, col::LastStartedAt).toDateTime(), inFile);
    QCOMPARE(fieldOf(table, 2, col::bActive).toBool(), false);
    QCOMPARE(fieldOf(table, 2, col::bChanged).toBool(), false);
    QCOMPARE(fieldOf(table, 3, col::LastStartedAt).toDateTime(), inFile);
}

void TestBackgroundLogic::reloadOfAnUnreadableFileIsRefused_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addRow("another format") << false;
    QTest::addRow("a folder in its place") << true;
}

void TestBackgroundLogic::reloadOfAnUnreadableFileIsRefused()
{
    QFETCH(bool, folder);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    // Either branch leaves nothing readable where the definitions are looked for: a directory at
    // the file's path, or foreign content written to that file.
    if (folder)
        QVERIFY(QDir().mkpath(ctx.autoBackupFile));
    else
        env.writeFile(u"data/Quarvel Software/atb3.dta"_s, "<xml>ein anderes Format</xml>");
    const QDateTime started(QDate(2024, 3, 15), QTime(14, 0));
    setDefinitions(ctx, {{1, 5, true, started}, {2, 3}});

    CommandServer server(ctx);
    QVERIFY(server.listen(SilentBackupChannel::serverName()));
    QLocalSocket client;
    client.connectToServer(SilentBackupChannel::serverName());
    QVERIFY(client.waitForConnected(2000));
    // A failed reload is answered ERROR.
    QCOMPARE(send(client, "reload\n"), "ERROR"_ba);

    // The instance keeps firing what it had; the load error was shown.
    QCOMPARE(ctx.autoBackups->recordCount(), 2);
    // The kept start time shows the in-memory table was not replaced by a partial load.
    QCOMPARE(fieldOf(*ctx.autoBackups, 1, col::LastStartedAt).toDateTime(), started);
    QVERIFY(!env.ui.boxes.isEmpty());
    QVERIFY(env.ui.boxes.last().text.startsWith(u"Fehler beim Ladevorgang der automatischen Datensicherungen!"_s));
}

void TestBackgroundLogic::overlongLineIsRefused()
{
    TestEnv env;
    CommandServer server(*env.ctx);
    QVERIFY(server.listen(SilentBackupChannel::serverName()));
    QLocalSocket client;
    client.connectToServer(SilentBackupChannel::serverName());
    QVERIFY(client.waitForConnected(2000));
    // A line of 100000 bytes with no line end is refused with ERROR. The server then drops the
    // connection, which QTRY_COMPARE waits for.
    QCOMPARE(send(client, QByteArray(100000, 'x')), "ERROR"_ba);
    QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
}

void TestBackgroundLogic::channelIsForTheUserOnly()
{
    TestEnv env;
    // The socket lies below the test's own runtime folder.
    QVERIFY(SilentBackupChannel::serverName().startsWith(env.path(u"runtime/qvsafe/"_s)));
    CommandServer server(*env.ctx);
    // A socket file left behind by an instance that ended does not stand in the way.
    env.writeFile(u"runtime/qvsafe/"_s + QFileInfo(SilentBackupChannel::serverName()).fileName(), "alt");
    QVERIFY(server.listen(SilentBackupChannel::serverName()));
    // Group and others may get neither read nor write on the socket.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFileInfo(SilentBackupChannel::serverName()).permissions() & others, QFile::Permissions());
}

void TestBackgroundLogic::startUpPassRunsLogOnDefinitions_data()
{
    QTest::addColumn<QList<Definition>>("definitions");
    QTest::addColumn<bool>("serviceMode");
    QTest::addColumn<QList<int>>("runIds");
    QTest::addColumn<bool>("stays");

    // runIds lists the definitions expected to run, in order. stays tells whether the instance
    // must remain resident afterwards.
    QTest::addRow("only log-on definitions end the instance")
        << QList<Definition>{{1, 2}, {2, 2}} << false << QList<int>{1, 2} << false;
    QTest::addRow("a switched-off log-on definition does not run")
        << QList<Definition>{{1, 2, false}, {2, 2}} << false << QList<int>{2} << false;
    QTest::addRow("a daily definition keeps it") << QList<Definition>{{1, 2}, {2, 3}} << false << QList<int>{1} << true;
    QTest::addRow("also when switched off") << QList<Definition>{{1, 4, false}} << false << QList<int>{} << true;
    QTest::addRow("log-off and medium definitions keep it")
        << QList<Definition>{{1, 6}, {2, 8}} << false << QList<int>{} << true;
    QTest::addRow("no definitions end it") << QList<Definition>{} << false << QList<int>{} << false;
    // Service mode keeps the instance even when only log-on definitions exist.
    QTest::addRow("service mode keeps it") << QList<Definition>{{1, 2}} << true << QList<int>{1} << true;
}

void TestBackgroundLogic::startUpPassRunsLogOnDefinitions()
{
    QFETCH(QList<Definition>, definitions);
    QFETCH(bool, serviceMode);
    QFETCH(QList<int>, runIds);
    QFETCH(bool, stays);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.serviceMode = serviceMode;
    setDefinitions(ctx, definitions);
    QStringList run;
    // The run hook only records each job file, and the quit hook never asks to stop.
    const bool stayed = runStartUpPass(
                            ctx, [&](const QString& jobFile) { run << jobFile; }, [] { return false; })
                            .stayResident;
    QStringList expected;
    for (int id : runIds)
        expected << u"/jobs/Auftrag "_s + QString::number(id) + u".qvb"_s;
    QCOMPARE(run, expected);
    QCOMPARE(stayed, stays);
}

void TestBackgroundLogic::startUpPassStopsWhenQuit()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // Interval definitions 1 and 4 surround two log-on definitions. The first log-on run sets
    // quit, so exactly one run happens. Definition 1, before it, gets the current time as its
    // start; definition 4, after it, stays unset.
    setDefinitions(ctx, {{1, 5}, {2, 2}, {3, 2}, {4, 5}});
    int runs = 0;
    bool quit = false;
    runStartUpPass(
        ctx,
        [&](const QString&) {
            ++runs;
            quit = true; // the user quit the instance during the first run
        },
        [&] { return quit; });
    QCOMPARE(runs, 1);
    // The interval counts from the start; the definitions after the quit are left alone.
    QCOMPARE(fieldOf(*ctx.autoBackups, 1, col::LastStartedAt).toDateTime(), env.clock.now());
    QVERIFY(!fieldOf(*ctx.autoBackups, 4, col::LastStartedAt).toDateTime().isValid());
}

void TestBackgroundLogic::startUpPassClearsRunningMarksAndArmsTriggers()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // No definition here is log-on, so the run hook fails the test if it is ever called.
    setDefinitions(ctx, {{1, 1}, {2, 6}, {3, 8, false}});
    // An instance that ended during the idle run left its mark in the file.
    auto idle = ctx.autoBackups->clone();
    // Marks the first definition as if an instance had ended during its run; the pass has to clear
    // that mark.
    idle->setField(col::bWhileWorking, true);
    const StartUpPassResult result = runStartUpPass(
        ctx, [](const QString&) { QFAIL("no log-on definition"); }, [] { return false; });
    QVERIFY(result.stayResident);
    // Definition 2 arms the log-off trigger.
    QVERIFY(result.armLogOff);
    QVERIFY(!result.watchMedia); // the medium definition is switched off
    QCOMPARE(fieldOf(*ctx.autoBackups, 1, col::bWhileWorking).toBool(), false);
}

QTEST_GUILESS_MAIN(TestBackgroundLogic)
#include "tst_backgroundlogic.moc"
