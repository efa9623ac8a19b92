/*
 * Tests how StartUp::run, given a command line and a TestEnv context, settles the run-as-service
 * value, moves settings and definitions between the user and machine roots, and picks a start
 * role. It also checks how a start opens the last job or hands an item to addItemAndClose. Each
 * test builds a fresh TestEnv, seeds registry values or files, runs StartUp, then checks context
 * fields, registry values, files and the message boxes recorded in env.ui. Some tests call
 * env.restartContext so that results are read back from what was saved, not from memory.
 * Data-driven tests pair a _data method with its test through QFETCH columns.
 */
#include "TestEnv.h"
#include "app/CommandLineItem.h"
#include "app/StartUp.h"
#include "platform/LogonRegistration.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Value name under the machine's Product key that the start reads and rewrites.
const QString runAsService = u"runasservice"_s;

// Definitions file in the test's user data folder; the tests compare it with autoBackupFile and
// expect it to receive the machine copy when settings move back.
QString userDefinitions(TestEnv& env)
{
    return env.path(u"data/Quarvel Software/atb3.dta"_s);
}
// Machine-wide counterpart under varlib, where the user definitions are expected after a move with
// value 2.
QString commonDefinitions(TestEnv& env)
{
    return env.path(u"varlib/Quarvel Software/atb3.dta"_s);
}
} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void runAsServiceSettlesTheSettingsRoot_data();
    void runAsServiceSettlesTheSettingsRoot();
    void runAsServiceTwoMovesTheUserSettingsToTheMachine();
    void runAsServiceThreeMovesThemBack();
    void uninstallRemovesTheLogOnStartAndEnds();
    void rolesFollowTheCommandLine_data();
    void rolesFollowTheCommandLine();
    void theLastJobOpensWhenNoneIsNamed();
    void addWithCloseStoresTheItemAndSaves();
    void addRefusesAPathTooLongForItsField();
};

// A value of -1 means nothing is written. 0, 1 and unknown numbers such as 7 are kept as they are,
// and only 1 turns service mode on. 2 turns it on and is rewritten to 1, while 3 turns it off and
// is rewritten to 0.
void TestStartUp::runAsServiceSettlesTheSettingsRoot_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("serviceMode");
    QTest::addColumn<int>("valueAfter");
    QTest::addRow("absent") << -1 << false << -1;
    QTest::addRow("0") << 0 << false << 0;
    QTest::addRow("1") << 1 << true << 1;
    QTest::addRow("2 request") << 2 << true << 1;
    QTest::addRow("3 request") << 3 << false << 0;
    QTest::addRow("other") << 7 << false << 7;
}

void TestStartUp::runAsServiceSettlesTheSettingsRoot()
{
    QFETCH(int, value);
    QFETCH(bool, serviceMode);
    QFETCH(int, valueAfter);
    TestEnv env;
    // The absent row writes nothing, so the read below returns its default of -1.
    if (value >= 0)
        env.ctx->registry.setDwordValue(RegRoot::LocalMachine, RegKeys::Product, runAsService, value);
    // The roles table shows that /svcinit ends the start, so only the settling step acts on the
    // context.
    StartUp(*env.ctx).run(u"/svcinit"_s);
    QCOMPARE(env.ctx->serviceMode, serviceMode);
    // The settings root follows service mode: LocalMachine when it is on, CurrentUser otherwise.
    QCOMPARE(env.ctx->registry.settingsRoot(), serviceMode ? RegRoot::LocalMachine : RegRoot::CurrentUser);
    QCOMPARE(env.ctx->registry.dwordValue(RegRoot::LocalMachine, RegKeys::Product, runAsService, -1), valueAfter);
}

void TestStartUp::runAsServiceTwoMovesTheUserSettingsToTheMachine()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    // One value is seeded in each user key: Forms and FileCounter are expected to stay behind,
    // while the rest are copied to the machine.
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::Product, u"easymode"_s, 0);
    reg.setTextValue(RegRoot::CurrentUser, RegKeys::App, u"Sprache"_s, u"en.txt"_s);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"QuickMode"_s, 1);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::HidingMessages, u"drivenamechange"_s, 1);
    reg.setTextValue(RegRoot::CurrentUser, RegKeys::RecentFiles, u"1"_s, u"/a.qvb"_s);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::Forms, u"frmMain.x"_s, 10);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::FileCounter, u"/src"_s, 10);
    reg.setDwordValue(RegRoot::LocalMachine, RegKeys::Product, runAsService, 2);
    env.writeFile(u"data/Quarvel Software/atb3.dta"_s, "definitions");
    const QString autostart = LogonRegistration::autostartEntryPath(u"Quarvel Backup"_s);
    // Removing the env root plus its separator gives the path relative to the env that writeFile
    // expects; a 6-character root skips the first 7 characters.
    env.writeFile(autostart.mid(env.path().size() + 1), "[Desktop Entry]\n");

    StartUp(*env.ctx).run(u"/svcinit"_s);

    // The default of 1 makes a missing copy fail the comparison with 0.
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, RegKeys::Product, u"easymode"_s, 1), 0);
    QCOMPARE(reg.textValue(RegRoot::LocalMachine, RegKeys::App, u"Sprache"_s), u"en.txt"_s);
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, RegKeys::Settings, u"QuickMode"_s), 1);
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, RegKeys::HidingMessages, u"drivenamechange"_s), 1);
    QCOMPARE(reg.textValue(RegRoot::LocalMachine, RegKeys::RecentFiles, u"1"_s), u"/a.qvb"_s);
    // Whole keys are checked, not single values, so nothing from Forms or FileCounter may reach
    // the machine root.
    QVERIFY(!reg.keyExists(RegRoot::LocalMachine, RegKeys::Forms));
    QVERIFY(!reg.keyExists(RegRoot::LocalMachine, RegKeys::FileCounter));
    QCOMPARE(TestEnv::readFile(commonDefinitions(env)), QByteArray("definitions"));
    QVERIFY(!QFile::exists(autostart));
    // The request value 2 is left as 1, which the table above shows later starts keep unchanged.
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, RegKeys::Product, runAsService), 1);
}

void TestStartUp::runAsServiceThreeMovesThemBack()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    // A machine-only setting, checked after the run to have been copied into the user root.
    reg.setTextValue(RegRoot::LocalMachine, RegKeys::Settings, u"LogfilePath"_s, u"/var/log/qv"_s);
    reg.setDwordValue(RegRoot::LocalMachine, RegKeys::Product, runAsService, 3);
    env.writeFile(u"varlib/Quarvel Software/atb3.dta"_s, "machine definitions");
    // The stale user file is expected to be overwritten by the machine copy.
    env.writeFile(u"data/Quarvel Software/atb3.dta"_s, "old user definitions");

    StartUp(*env.ctx).run(u"/svcinit"_s);

    QCOMPARE(reg.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"LogfilePath"_s), u"/var/log/qv"_s);
    QCOMPARE(TestEnv::readFile(userDefinitions(env)), QByteArray("machine definitions"));
    // The request value 3 settles to 0.
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, RegKeys::Product, runAsService), 0);
}

void TestStartUp::uninstallRemovesTheLogOnStartAndEnds()
{
    TestEnv env;
    const QString autostart = LogonRegistration::autostartEntryPath(u"Quarvel Backup"_s);
    env.writeFile(autostart.mid(env.path().size() + 1), "[Desktop Entry]\n");
    env.writeFile(LogonRegistration::userUnitPath().mid(env.path().size() + 1), "[Unit]\n");

    // Records each name it is asked to end and returns 0 without touching any process.
    struct RecordingProcesses final : ProcessList {
        QStringList ended;
        int terminateNamed(const QString& exeName) override
        {
            ended << exeName;
            return 0;
        }
    } processes;
    const StartOutcome outcome = StartUp(*env.ctx, processes).run(u"/uninstall"_s);

    QCOMPARE(outcome.role, StartRole::Ended);
    // Exactly one call is expected, naming the running executable's own file name.
    QCOMPARE(processes.ended, QStringList{QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
    QVERIFY(!QFile::exists(autostart));
    QVERIFY(!QFile::exists(LogonRegistration::userUnitPath()));
    QVERIFY(!QDir(env.path(u"data/Quarvel Software"_s)).exists()); // ended before the data folder
}

void TestStartUp::rolesFollowTheCommandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("easymodeSetting"); // -1: absent
    QTest::addColumn<StartRole>("role");
    QTest::addColumn<bool>("easyMode");
    QTest::addColumn<bool>("silentMode");
    // Easy mode is on only for an empty command line whose easymode setting is absent or non-zero;
    // any switch or job name turns it off.
    QTest::addRow("nothing: easy mode") << QString() << -1 << StartRole::Interactive << true << false;
    QTest::addRow("easy mode off") << QString() << 0 << StartRole::Interactive << false << false;
    QTest::addRow("/edit") << u"/EDIT"_s << 1 << StartRole::Interactive << false << false;
    QTest::addRow("named job") << u"/jobs/x"_s << 1 << StartRole::Interactive << false << false;
    // Both /silent and /start set silentMode, but only the literal /silent line sets silentSwitch.
    QTest::addRow("/silent") << u"/silent"_s << -1 << StartRole::Background << false << true;
    QTest::addRow("/start") << u"/start /jobs/x"_s << -1 << StartRole::OneShot << false << true;
    QTest::addRow("/add") << u"/add /a /b"_s << -1 << StartRole::AddItem << false << false;
    QTest::addRow("/svcinit") << u"/svcinit"_s << -1 << StartRole::Ended << false << false;
}

void TestStartUp::rolesFollowTheCommandLine()
{
    QFETCH(QString, line);
    QFETCH(int, easymodeSetting);
    QFETCH(StartRole, role);
    QFETCH(bool, easyMode);
    QFETCH(bool, silentMode);
    TestEnv env;
    // Easy mode is read from the user root, unlike the service value, which is read from the
    // machine root.
    if (easymodeSetting >= 0)
        env.ctx->registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Product, u"easymode"_s, easymodeSetting);

    const StartOutcome outcome = StartUp(*env.ctx).run(line);

    QCOMPARE(outcome.role, role);
    QCOMPARE(outcome.easyMode, easyMode);
    QCOMPARE(env.ctx->run.silentMode, silentMode);
    QCOMPARE(env.ctx->run.silentSwitch, line == u"/silent"_s);
    QVERIFY(env.ui.boxes.isEmpty()); // a missing job named at start opens a new job without a word
    // An ended start is not expected to set autoBackupFile or create the data folder.
    if (role != StartRole::Ended) {
        QCOMPARE(env.ctx->autoBackupFile, userDefinitions(env));
        QVERIFY(QDir(env.path(u"data/Quarvel Software"_s)).exists());
    }
}

void TestStartUp::theLastJobOpensWhenNoneIsNamed()
{
    TestEnv env;
    const QString job = env.path(u"Täglich.qvb"_s);
    // Starts an empty job so that one item can be added and saved under a real file name.
    QVERIFY(loadBackupSet(*env.ctx, QString(), true, true, QString())); // a new job
    JobItem item;
    item.backupFrom = u"/home/a/"_s;
    item.backupTo = u"/media/b/"_s;
    JobItems::addItem(*env.ctx->job.table, item);
    QVERIFY(saveBackupSet(*env.ctx, job));
    // lastfile names the saved job; restartContext drops the job held in memory, so the start has
    // to load it from disk.
    env.ctx->registry.setTextValue(RegRoot::CurrentUser, RegKeys::App, u"lastfile"_s, job);
    env.restartContext();

    const StartOutcome outcome = StartUp(*env.ctx).run(QString());

    QCOMPARE(outcome.jobFile, job);
    QVERIFY(outcome.easyMode); // the last job does not count as named
    QCOMPARE(env.ctx->job.fileName, job);
    // One item read back shows that the saved file, not a new job, was opened.
    QCOMPARE(JobItems::readItems(*env.ctx->job.table).size(), 1);
}

void TestStartUp::addWithCloseStoresTheItemAndSaves()
{
    TestEnv env;
    const QString job = env.path(u"Neu.qvb"_s);
    // The job path and the source folder are quoted because both may contain spaces. The switches
    // before /add determine the item flags and the CHK property checked below.
    const StartOutcome outcome =
        StartUp(*env.ctx).run(u"\""_s + job + u"\" /direct /zip /chk /close /add \"/home/a/Mein Ordner/\" /b"_s);
    QCOMPARE(outcome.role, StartRole::AddItem);
    // run only classifies the line as AddItem and returns it; addItemAndClose stores the item and
    // saves the job, returning 0 on success.
    QCOMPARE(addItemAndClose(*env.ctx, outcome.commandLine), 0);

    env.restartContext();
    QVERIFY(loadBackupSet(*env.ctx, job, false, false, QString()));
    const QList<JobItem> items = JobItems::readItems(*env.ctx->job.table);
    QCOMPARE(items.size(), 1);
    // The first item of a new job gets idBackup 1.
    QCOMPARE(items[0].idBackup, 1);
    QCOMPARE(items[0].backupFrom, u"/home/a/Mein Ordner/"_s);
    QCOMPARE(items[0].backupTo, u"/b"_s);
    QVERIFY(items[0].checked);
    QVERIFY(!items[0].preservePath);
    QCOMPARE(items[0].zipFormat, ZipFormat::Zipped);
    QVERIFY(!items[0].encrypted);
    // "0" is the value returned when the property is missing, so the comparison shows that /chk
    // stored "1".
    QCOMPARE(taskProperty(*env.ctx->job.table, u"CHK"_s, u"0"_s), u"1"_s);
}

void TestStartUp::addRefusesAPathTooLongForItsField()
{
    TestEnv env;
    const QString job = env.path(u"Neu.qvb"_s);
    // The path exceeds the byte limit of its field, so addItemAndClose returns 1.
    const QString longPath = u"/"_s + QString(200, u'ä'); // 401 bytes in UTF-8
    const StartOutcome outcome = StartUp(*env.ctx).run(job + u" /close /add "_s + longPath + u" /b"_s);
    QCOMPARE(addItemAndClose(*env.ctx, outcome.commandLine), 1);
    // A refused add writes no job file at all.
    QVERIFY(!QFile::exists(job));
    // The refusal shows exactly one critical box, and that box quotes the rejected path.
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY(env.ui.boxes[0].text.contains(longPath));
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
