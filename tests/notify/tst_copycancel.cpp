/*
 * Calls copyToDestination with a cancel already requested and checks how each run mode ends. In a
 * backup the queued answer of the cancel dialog decides; a full check stops without asking. Each
 * row checks the raised error, which file the dialog was asked about, whether the cancel request
 * stays set, and what is left in the destination folder.
 */
#include "ErrorOf.h"
#include "TestEnv.h"

#include "engine/DestinationCopy.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A cancel while a file is being copied: in a backup the cancel dialog decides about the file.
class TestCopyCancel : public QObject {
    Q_OBJECT

private slots:
    void cancelDialog_data();
    void cancelDialog();
};

void TestCopyCancel::cancelDialog_data()
{
    QTest::addColumn<RunMode>("runMode");
    QTest::addColumn<int>("answer"); // CancelCopyChoice; -1: the dialog is not asked
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("cancelledAfter");
    QTest::addRow("continue") << RunMode::Backup << int(CancelCopyChoice::Continue) << 0 << false;
    QTest::addRow("finish the file, then stop") << RunMode::Backup << int(CancelCopyChoice::FinishFile) << 0 << true;
    QTest::addRow("delete the file") << RunMode::Backup << int(CancelCopyChoice::DeleteFile) << QvErr::UserCancelled
                                     << true;
    // A full check stops at once with UserCancelled. No answer is queued, so cancelCopyFiles stays
    // empty.
    QTest::addRow("a check aborts without asking") << RunMode::FullCheck << -1 << QvErr::UserCancelled << true;
}

void TestCopyCancel::cancelDialog()
{
    QFETCH(RunMode, runMode);
    QFETCH(int, answer);
    QFETCH(int, error);
    QFETCH(bool, cancelledAfter);
    TestEnv env;
    const QString source = env.writeFile(u"src/big.bin"_s, QByteArray(300000, 'x'));
    QDir().mkpath(env.path(u"dst"_s));
    const QString dest = env.path(u"dst/big.bin"_s);
    RunState& run = env.ctx->run;
    run.runMode = runMode;
    run.backupRunning = true;
    run.cancelRequested = true; // the user cancelled while the copy starts
    if (answer >= 0)
        env.ui.queueAnswer(answer);

    QCOMPARE(errorOf([&] { copyToDestination(*env.ctx, source, dest, false); }), error);
    // In every backup row the dialog is asked exactly once, about the destination path.
    QCOMPARE(env.ui.cancelCopyFiles, answer >= 0 ? QStringList{dest} : QStringList{});
    // Continue clears the cancel request. Finishing the file and deleting it both keep the
    // request, so the run stops afterwards.
    QCOMPARE(run.cancelRequested, cancelledAfter);
    // The destination exists only when no error was raised, and then it holds all 300000 bytes.
    QCOMPARE(QFile::exists(dest), error == 0);
    if (error == 0)
        QCOMPARE(TestEnv::readFile(dest), QByteArray(300000, 'x'));
    // Nothing unfinished is left beside the destination.
    QCOMPARE(QDir(env.path(u"dst"_s)).entryList(QDir::Files | QDir::Hidden),
             error == 0 ? QStringList{u"big.bin"_s} : QStringList{});
}

QTEST_GUILESS_MAIN(TestCopyCancel)
#include "tst_copycancel.moc"
