#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "engine/ShutdownAfterBackup.h"
#include "platform/SessionControl.h"
#include "store/BackupSet.h"
#include "store/JobItems.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct NoPrinter final : LogPrinter {
    bool beginDocument() override { return false; }
    void printLine(const QString&) override {}
    void endDocument() override {}
};
struct NoMailer final : LogMailer {
    void subSendEmail(const QString&, const QString&, const QString&) override {}
};
struct RecordingSession final : SessionControl {
    int powerOffs = 0;
    bool powerOff() override { return ++powerOffs > 0; }
    bool logOff() override { return false; }
};
} // namespace

class TestShutdown : public QObject {
    Q_OBJECT

private slots:
    void asksSavesRunsAndPowersOff_data();
    void asksSavesRunsAndPowersOff();
};

void TestShutdown::asksSavesRunsAndPowersOff_data()
{
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("poweredOff");
    QTest::addColumn<bool>("saved");
    QTest::addRow("no items") << false << QList<int>{} << false << false;
    QTest::addRow("declined") << true << QList<int>{vb::No} << false << false;
    QTest::addRow("save refused") << true << QList<int>{vb::Yes, vb::Cancel} << false << false;
    QTest::addRow("confirmed") << true << QList<int>{vb::Yes, vb::OK} << true << true;
}

void TestShutdown::asksSavesRunsAndPowersOff()
{
    QFETCH(bool, withItem);
    QFETCH(QList<int>, answers);
    QFETCH(bool, poweredOff);
    QFETCH(bool, saved);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    QVERIFY(LoadBackupSet(ctx, QString(), true, true, QString()));
    const QString job = env.path(u"Abend.qvb"_s);
    env.writeFile(u"quelle/a.txt"_s, "a");
    QDir().mkpath(env.path(u"ziel"_s));
    if (withItem) {
        JobItem item;
        item.BackupFrom = env.path(u"quelle/"_s);
        item.BackupTo = env.path(u"ziel/"_s);
        item.Checked = true;
        JobItems::addItem(*ctx.job.table, item);
        QVERIFY(SaveBackupSet(ctx, job));
        ctx.job.mblnChanged = true;
    }
    for (int answer : answers)
        env.ui.queueAnswer(answer);
    NoPrinter printer;
    NoMailer mailer;
    BackupRun run(ctx, printer, mailer);
    RecordingSession session;

    QCOMPARE(subStartBackupAndShutdown(ctx, run, session), poweredOff);
    QCOMPARE(session.powerOffs, poweredOff ? 1 : 0);
    QCOMPARE(ctx.job.mblnChanged, withItem && !saved);
    QCOMPARE(QFile::exists(env.path(u"ziel/ROOT$"_s) + env.path(u"quelle/a.txt"_s)), poweredOff);
    if (!withItem)
        QCOMPARE(env.ui.boxes.value(0).buttons, vb::Critical);
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
