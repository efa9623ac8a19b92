/*
 * Checks how showMessage behaves during a backup run and when idle, and how showWorkError words
 * its box, using the recording UI, clock and context that TestEnv supplies. During a run no box
 * opens: the message becomes one row in the run's message list, the call returns silentAnswer at
 * once, some kinds count as backup errors, and the text goes to the log buffer flattened to one
 * line. When idle, the same call opens a box and returns whatever answer was queued. It leaves the
 * run's rows, error count and log untouched.
 */
#include "TestEnv.h"

#include "engine/ShowMessage.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestShowMessage : public QObject {
    Q_OBJECT

private slots:
    void duringRun_data();
    void duringRun();
    void windowTextReplacesTextInTheWindowOnly();
    void idleShowsABox();
    void workError_data();
    void workError();
};

void TestShowMessage::duringRun_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("silentMode");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("errors");
    // Critical and Exclamation show the "stop" icon word, Question and Information show
    // "information", and plain OKOnly falls back to "attention"; each of the first three rows
    // counts one backup error.
    QTest::addRow("critical") << vb::Critical << false << false << u"stop"_s << 1;
    QTest::addRow("exclamation") << (vb::Exclamation | vb::YesNo) << false << false << u"stop"_s << 1;
    QTest::addRow("question") << (vb::Question | vb::YesNo) << false << false << u"information"_s << 1;
    QTest::addRow("information") << vb::Information << false << false << u"information"_s << 0;
    QTest::addRow("end of run") << (vb::Information | vb::EndOfRunMessage) << false << false << u"information"_s << 0;
    QTest::addRow("no icon") << vb::OKOnly << false << false << u"attention"_s << 0;
    // A warning counts as a backup error only in silent mode; the same warning during an
    // interactive run adds none.
    QTest::addRow("warning, silent mode") << vb::Information << true << true << u"information"_s << 1;
    QTest::addRow("warning, interactive") << vb::Information << true << false << u"information"_s << 0;
}

void TestShowMessage::duringRun()
{
    QFETCH(int, buttons);
    QFETCH(bool, warning);
    QFETCH(bool, silentMode);
    QFETCH(QString, icon);
    QFETCH(int, errors);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.run.backupRunning = true;
    ctx.run.loggingActive = true;
    ctx.run.silentMode = silentMode;
    env.ui.queueAnswer(vb::No); // must stay unused: a run never waits for an answer

    // kind is passed through untouched and read back on the row below.
    const int answer = showMessage(ctx, {.text = u"Zeile 1\nZeile\t2"_s,
                                         .buttons = buttons,
                                         .silentAnswer = vb::Yes,
                                         .warningInSilentMode = warning,
                                         .kind = 3});
    // The queued No is ignored: during a run the call returns silentAnswer without waiting.
    QCOMPARE(answer, vb::Yes);
    QVERIFY(env.ui.boxes.isEmpty());
    QCOMPARE(ctx.run.backupErrors, errors);
    QCOMPARE(env.ui.runMessages.size(), 1);
    const RunMessage& row = env.ui.runMessages[0];
    QCOMPARE(row.iconWord, icon);
    QCOMPARE(row.text, u"Zeile 1\nZeile\t2"_s);
    QCOMPARE(row.time, env.clock.now());
    QCOMPARE(row.buttons, buttons);
    QCOMPARE(row.warning, warning);
    QCOMPARE(row.kind, 3);
    // The log entry starts on a new line with ">>> " and the time, and both the newline and the
    // tab of the text become blanks; the row above keeps the text as given.
    QCOMPARE(ctx.run.logBuffer, u"\n>>> 14:30:05: Zeile 1 Zeile 2"_s);
}

void TestShowMessage::windowTextReplacesTextInTheWindowOnly()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.run.backupRunning = true;
    ctx.run.loggingActive = true;
    showMessage(ctx, {.text = u"Lang mit Frage?"_s, .buttons = vb::Question, .windowText = u"Kurz"_s});
    // The window row shows only windowText, while the log still receives the full text.
    QCOMPARE(env.ui.runMessages.value(0).text, u"Kurz"_s);
    QCOMPARE(ctx.run.logBuffer, u"\n>>> 14:30:05: Lang mit Frage?"_s);
}

void TestShowMessage::idleShowsABox()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.run.loggingActive = true; // left over: no run is in progress
    env.ui.queueAnswer(vb::No);
    // When idle, the queued No is returned and silentAnswer plays no part.
    QCOMPARE(showMessage(ctx, {.text = u"Weiter?"_s, .buttons = vb::YesNo | vb::Question, .silentAnswer = vb::Yes}),
             vb::No);
    showMessage(ctx, {.text = u"Mit Titel"_s, .title = u"Eigener Titel"_s});
    QCOMPARE(env.ui.boxes.size(), 2);
    // With no title given, the box gets the program's default title; the second box keeps its own.
    QCOMPARE(env.ui.boxes[0].title, u"Quarvel Backup"_s);
    QCOMPARE(env.ui.boxes[0].buttons, vb::YesNo | vb::Question);
    QCOMPARE(env.ui.boxes[1].title, u"Eigener Titel"_s);
    // loggingActive alone does not make a run: no row, no error and no log entry are written.
    QVERIFY(env.ui.runMessages.isEmpty());
    QCOMPARE(ctx.run.backupErrors, 0);
    QVERIFY(ctx.run.logBuffer.isEmpty());
}

void TestShowMessage::workError_data()
{
    QTest::addColumn<FailedWork>("work");
    QTest::addColumn<QString>("text");
    // Starting a run puts the error number in brackets after a fixed prefix; other work uses the
    // generic sentence with the number inside it.
    QTest::addRow("starting a run") << FailedWork::StartingRun
                                    << u"Fehler beim Start der Sicherung: [53] Nicht gefunden"_s;
    QTest::addRow("unknown") << FailedWork::Unknown << u"Der Fehler 53 ist aufgetreten: Nicht gefunden"_s;
}

void TestShowMessage::workError()
{
    QFETCH(FailedWork, work);
    QFETCH(QString, text);
    TestEnv env;
    env.ctx->run.backupRunning = true; // a handler's box is shown even during a run
    // The number 53 and its description are formatted into the box text compared below.
    showWorkError(*env.ctx, work, 53, u"Nicht gefunden"_s);
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text, text);
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
}

QTEST_GUILESS_MAIN(TestShowMessage)
#include "tst_showmessage.moc"
