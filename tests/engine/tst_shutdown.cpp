/*
 * Checks backupThenShutdown, which asks a first question, can save a changed job, runs the backup
 * and then asks the SessionControl to power off. Printing and mailing are stubbed out.
 * RecordingSession counts power-off calls and can refuse them. Each box takes the next answer
 * queued on the test UI, so every data row lists exactly the answers its path needs. The outcome
 * is read from the return value, the power-off count, the job's changed flag and whether the
 * backup copy appeared.
 */
#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "engine/ShutdownAfterBackup.h"
#include "platform/SessionControl.h"
#include "store/JobItems.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Refuses to begin a document and drops every line, so a run prints nothing.
struct NoPrinter final : LogPrinter {
    bool beginDocument() override { return false; }
    void printLine(const QString&) override {}
    void endDocument() override {}
};
struct NoMailer final : LogMailer {
    void sendMail(const QString&, const QString&, const QString&) override {}
};
// powerOff succeeds unless refuses is set; logOff always reports failure.
struct RecordingSession final : SessionControl {
    int powerOffs = 0;
    bool refuses = false; // the login manager says no
    // The increment runs first and leaves the count above zero, so the result depends on refuses
    // alone.
    bool powerOff() override { return ++powerOffs > 0 && !refuses; }
    bool logOff() override { return false; }
};
} // namespace

class TestShutdown : public QObject {
    Q_OBJECT

private slots:
    void asksSavesRunsAndPowersOff_data();
    void asksSavesRunsAndPowersOff();
    void runWithProblemsAsksAndCancelNeverPowersOff_data();
    void runWithProblemsAsksAndCancelNeverPowersOff();
};

void TestShutdown::asksSavesRunsAndPowersOff_data()
{
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("poweredOff");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("refused"); // the login manager refuses to power off
    // With no items, no answer is needed and the first box shown is a Critical one.
    QTest::addRow("no items") << false << QList<int>{} << false << false << false;
    QTest::addRow("declined") << true << QList<int>{vb::No} << false << false << false;
    // Yes to the first question, then Cancel: neither the save nor the run happens.
    QTest::addRow("save refused") << true << QList<int>{vb::Yes, vb::Cancel} << false << false << false;
    QTest::addRow("confirmed") << true << QList<int>{vb::Yes, vb::OK} << true << true << false;
    // The third OK dismisses the box saying that the machine stays on.
    QTest::addRow("power-off refused") << true << QList<int>{vb::Yes, vb::OK, vb::OK} << false << true << true;
}

void TestShutdown::asksSavesRunsAndPowersOff()
{
    QFETCH(bool, withItem);
    QFETCH(QList<int>, answers);
    QFETCH(bool, poweredOff);
    QFETCH(bool, saved);
    QFETCH(bool, refused);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // The job is loaded with no file name; the item below goes into its table.
    QVERIFY(loadBackupSet(ctx, QString(), true, true, QString()));
    const QString job = env.path(u"Abend.qvb"_s);
    env.writeFile(u"quelle/a.txt"_s, "a");
    QDir().mkpath(env.path(u"ziel"_s));
    if (withItem) {
        JobItem item;
        item.backupFrom = env.path(u"quelle/"_s);
        item.backupTo = env.path(u"ziel/"_s);
        item.checked = true;
        JobItems::addItem(*ctx.job.table, item);
        // The job is saved to disk first, then flagged as changed, so the save step has unsaved
        // changes to handle.
        QVERIFY(saveBackupSet(ctx, job));
        ctx.job.changed = true;
    }
    for (int answer : answers)
        env.ui.queueAnswer(answer);
    NoPrinter printer;
    NoMailer mailer;
    BackupRun run(ctx, printer, mailer);
    RecordingSession session;
    session.refuses = refused;

    QCOMPARE(backupThenShutdown(ctx, run, session), poweredOff);
    // powerOff is called once whenever the run got through, even when the session then refuses.
    QCOMPARE(session.powerOffs, poweredOff || refused ? 1 : 0);
    QCOMPARE(ctx.job.changed, withItem && !saved);
    // The copy lands under ziel/ROOT$ followed by the full source path, and it exists only if the
    // run took place.
    QCOMPARE(QFile::exists(env.path(u"ziel/ROOT$"_s) + env.path(u"quelle/a.txt"_s)), poweredOff || refused);
    if (refused) // the person is told that the machine stays on
        QVERIFY(env.ui.boxes.constLast().text.contains(u"logind"_s));
    if (!withItem)
        QCOMPARE(env.ui.boxes.value(0).buttons, vb::Critical);
}

void TestShutdown::runWithProblemsAsksAndCancelNeverPowersOff_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QList<int>>("answers"); // after the first question
    QTest::addColumn<bool>("poweredOff");
    QTest::addRow("a warning, the person declines") << u"warning"_s << QList<int>{vb::No} << false;
    QTest::addRow("a warning, the person agrees") << u"warning"_s << QList<int>{vb::Yes} << true;
    QTest::addRow("cancelled") << u"cancel"_s << QList<int>{} << false;
}

void TestShutdown::runWithProblemsAsksAndCancelNeverPowersOff()
{
    QFETCH(QString, outcome);
    QFETCH(QList<int>, answers);
    QFETCH(bool, poweredOff);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    QVERIFY(loadBackupSet(ctx, QString(), true, true, QString()));
    env.writeFile(u"quelle/a.txt"_s, "a");
    JobItem item;
    // Cancelling the question for an "[input NAME]" variable cancels the run.
    item.backupFrom = outcome == u"warning"_s ? env.path(u"fehlt/"_s) : u"[input QVTEST_UNSET_FOLDER]"_s;
    item.backupTo = env.path(u"ziel/"_s);
    item.checked = true;
    JobItems::addItem(*ctx.job.table, item);
    QVERIFY(saveBackupSet(ctx, env.path(u"Abend.qvb"_s)));
    // Yes answers the first question, which starts the run; each row's answers follow for later
    // questions.
    env.ui.queueAnswer(vb::Yes);
    for (int answer : answers)
        env.ui.queueAnswer(answer);
    NoPrinter printer;
    NoMailer mailer;
    BackupRun run(ctx, printer, mailer);
    if (outcome == u"cancel"_s)
        env.ui.queueInput(std::nullopt);
    RecordingSession session;

    QCOMPARE(backupThenShutdown(ctx, run, session), poweredOff);
    QCOMPARE(session.powerOffs, poweredOff ? 1 : 0);
    // Every queued answer was used, so no box took an answer meant for another.
    QCOMPARE(env.ui.unanswered, 0);
    // There is one box for the first question, plus the shutdown question after a warning; a
    // cancelled run shows no further box.
    QCOMPARE(env.ui.boxes.size(), 1 + answers.size());
    if (!answers.isEmpty())
        QCOMPARE(env.ui.boxes.last().text, u"Möchten Sie den Computer jetzt herunterfahren?"_s);
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
