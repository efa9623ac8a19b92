/*
 * Tests runLogOffPass with a recording session control and an Instance whose hooks record the
 * background instance's job runs, waits and message window. Each test adds definitions to the
 * loaded auto-backup recordset. The pass runs the matching ones, then ends the session or leaves
 * it running. Whether it first waits for the message window to close and asks a yes/no question
 * depends on the request and on the warnings counted after the runs. The session control records
 * each logOff or powerOff call and returns a configurable result, so the outcome can be checked
 * against both.
 */
#include "TestEnv.h"
#include "platform/SessionControl.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/LogOffPass.h"
#include "store/Recordset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Compared with the box text character for character, so it must match the pass's wording exactly.
const QString LogOffQuestion = u"Möchten Sie die Windows-Sitzung jetzt beenden?"_s;
const QString PowerOffQuestion = u"Möchten Sie den Computer jetzt herunterfahren?"_s;

// Appends the name of each session-ending call to calls in order, so an empty list proves the pass
// ended nothing.
class RecordingSession final : public SessionControl {
public:
    QStringList calls;
    // False makes both calls report failure; the 'login manager refuses' row expects the pass to
    // turn that into SessionStays.
    bool succeeds = true;
    bool powerOff() override
    {
        calls << u"powerOff"_s;
        return succeeds;
    }
    bool logOff() override
    {
        calls << u"logOff"_s;
        return succeeds;
    }
};

// The message window and the runs of the background instance.
struct Instance {
    QStringList runs;
    // Only waitForMessageWindowClosed appends here, so the list shows whether the pass waited
    // before asking.
    QStringList events;
    // Returned by messageWindowShown; when true, warnings already in the window still count toward
    // the question.
    bool shown = false;
    // Warnings the window holds now: resetWarnings sets it to zero and each run adds
    // warningsPerRun, so after the runs the pass reads only what they produced plus, if the window
    // is open, what was left.
    int warnings = 0;
    int warningsPerRun = 0;

    // The lambdas capture this, so the Instance must outlive the runLogOffPass call that uses
    // them.
    LogOffPassHooks hooks()
    {
        return {.runJob =
                    [this](const QString& job) {
                        runs << job;
                        warnings += warningsPerRun;
                    },
                .messageWindowShown = [this] { return shown; },
                .resetWarnings = [this] { warnings = 0; },
                .warningCount = [this] { return warnings; },
                .waitForMessageWindowClosed = [this] { events << u"waited"_s; }};
    }
};

// Appends one definition row whose job file follows from the id, e.g. id 4 gives /jobs/4.qvb, the
// string runJob records.
void addDefinition(Recordset& table, int id, int mode, bool active)
{
    table.addNew();
    table.setField(col::Id, id);
    table.setField(col::File, QString(u"/jobs/"_s + QString::number(id) + u".qvb"_s));
    table.setField(col::Modus, mode);
    table.setField(col::bActive, active);
}
} // namespace

class TestLogOffPass : public QObject {
    Q_OBJECT

private slots:
    void activeLogOffDefinitionsRunInFileOrder();
    void sessionEndsAfterTheRuns_data();
    void sessionEndsAfterTheRuns();
};

// Definitions 1 and 4 are active with mode 6, 2 is switched off and 3 has mode 3, so only 1 and 4
// may run, in the order they were added.
void TestLogOffPass::activeLogOffDefinitionsRunInFileOrder()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx);
    addDefinition(*ctx.autoBackups, 1, 6, true);
    addDefinition(*ctx.autoBackups, 2, 6, false);
    addDefinition(*ctx.autoBackups, 3, 3, true);
    addDefinition(*ctx.autoBackups, 4, 6, true);
    RecordingSession session;
    Instance instance;
    instance.warnings = 3; // left from earlier runs: the window is closed, so they do not count
    // The runs add no warnings, so even with a default-constructed request the session is ended by
    // logging off, without a question.
    QCOMPARE(runLogOffPass(ctx, {}, instance.hooks(), session), LogOffOutcome::SessionEnding);
    QCOMPARE(instance.runs, (QStringList{u"/jobs/1.qvb"_s, u"/jobs/4.qvb"_s}));
    QCOMPARE(session.calls, QStringList{u"logOff"_s});
}

// Each row gives the request, the window state, the warnings each run adds, the queued answer and
// whether session control succeeds, followed by the expected question, session calls and outcome.
void TestLogOffPass::sessionEndsAfterTheRuns_data()
{
    QTest::addColumn<SessionEndRequest>("request");
    QTest::addColumn<bool>("windowShown"); // the message window is open with one earlier warning
    QTest::addColumn<int>("warningsPerRun");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("controlSucceeds");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<LogOffOutcome>("outcome");

    const SessionEndRequest logOff{SessionEndKind::LogOff, true};
    const SessionEndRequest powerOff{SessionEndKind::PowerOff, true};
    QTest::newRow("clean log-off") << logOff << false << 0 << 0 << true << QString() << QStringList{u"logOff"_s}
                                   << LogOffOutcome::SessionEnding;
    QTest::newRow("warning, yes") << logOff << false << 1 << int(vb::Yes) << true << LogOffQuestion
                                  << QStringList{u"logOff"_s} << LogOffOutcome::SessionEnding;
    // A No answer leaves the session running and makes no session call; the question wording
    // follows the request kind, here power-off.
    QTest::newRow("warning, no") << powerOff << false << 1 << int(vb::No) << true << PowerOffQuestion << QStringList()
                                 << LogOffOutcome::SessionStays;
    // The runs add no warnings, yet the window already holds one, so the question is still asked.
    QTest::newRow("open window keeps its warning") << powerOff << true << 0 << int(vb::Yes) << true << PowerOffQuestion
                                                   << QStringList{u"powerOff"_s} << LogOffOutcome::SessionEnding;
    // With the request's flag false, the pass neither asks nor calls session control, yet reports
    // SessionEnding.
    QTest::newRow("shutdown under way") << SessionEndRequest{SessionEndKind::PowerOff, false} << false << 1 << 0 << true
                                        << QString() << QStringList() << LogOffOutcome::SessionEnding;
    // The log-off is attempted and recorded, but its failure makes the outcome SessionStays.
    QTest::newRow("login manager refuses")
        << logOff << false << 0 << 0 << false << QString() << QStringList{u"logOff"_s} << LogOffOutcome::SessionStays;
}

void TestLogOffPass::sessionEndsAfterTheRuns()
{
    QFETCH(SessionEndRequest, request);
    QFETCH(bool, windowShown);
    QFETCH(int, warningsPerRun);
    QFETCH(int, answer);
    QFETCH(bool, controlSucceeds);
    QFETCH(QString, question);
    QFETCH(QStringList, calls);
    QFETCH(LogOffOutcome, outcome);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    locateAutoBackupFile(ctx);
    loadRecordset(ctx);
    addDefinition(*ctx.autoBackups, 1, 6, true);
    RecordingSession session;
    session.succeeds = controlSucceeds;
    Instance instance;
    instance.shown = windowShown;
    instance.warnings = windowShown ? 1 : 0;
    instance.warningsPerRun = warningsPerRun;
    // Only rows that expect a question queue an answer for the box.
    if (answer != 0)
        env.ui.queueAnswer(answer);

    QCOMPARE(runLogOffPass(ctx, request, instance.hooks(), session), outcome);
    QCOMPARE(instance.runs, QStringList{u"/jobs/1.qvb"_s});
    QCOMPARE(session.calls, calls);
    if (question.isEmpty()) {
        QVERIFY(env.ui.boxes.isEmpty());
        QVERIFY(instance.events.isEmpty());
    } else {
        // The user read the warnings before the question.
        QCOMPARE(instance.events, QStringList{u"waited"_s});
        QCOMPARE(env.ui.boxes.size(), 1);
        QCOMPARE(env.ui.boxes.first().text, question);
        QCOMPARE(env.ui.boxes.first().buttons, vb::YesNo | vb::Question);
    }
}

QTEST_GUILESS_MAIN(TestLogOffPass)

#include "tst_logoffpass.moc"
