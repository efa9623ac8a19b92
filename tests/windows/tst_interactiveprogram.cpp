#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"
#include "store/RecentFiles.h"
#include "windows/ProgramWindowChannel.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QProcessEnvironment environment(bool platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    if (platform)
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    else
        env.remove(u"QT_QPA_PLATFORM"_s);
    return env;
}
} // namespace

// The real program in its interactive role.
class TestInteractiveProgram : public QObject {
    Q_OBJECT

private slots:
    void jobOpensTheMainWindow();
    void withoutDisplayTheWindowsAreRefused();
    void openingTheProgramBringsTheOpenOneForward();
};

void TestInteractiveProgram::jobOpensTheMainWindow()
{
    TestEnv env;
    const QString jobFile = env.path(u"Täglich.qvb"_s);
    QVERIFY(loadBackupSet(*env.ctx, {}, true, false, {}));
    JobItems::addItem(*env.ctx->job.table, {.backupFrom = u"/home/a"_s, .backupTo = u"/media/b"_s, .checked = true});
    QVERIFY(saveBackupSet(*env.ctx, jobFile));

    QProcess program;
    program.setProcessEnvironment(environment(true));
    program.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), {jobFile});
    QVERIFY(program.waitForStarted());
    // The window stays open: the program neither ends nor crashes while it waits for the user.
    QVERIFY2(!program.waitForFinished(3000), qPrintable(QString::fromUtf8(program.readAllStandardError())));
    program.kill();
    program.waitForFinished();
    // The start opened the named job.
    QCOMPARE(recentFiles(env.ctx->registry).value(0), jobFile);
}

void TestInteractiveProgram::withoutDisplayTheWindowsAreRefused()
{
    TestEnv env;
    for (const QStringList& args : {QStringList{}, QStringList{u"--console"_s, u"/edit"_s}}) {
        QProcess program;
        program.setProcessEnvironment(environment(!args.isEmpty()));
        program.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), args);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("grafische Sitzung"));
    }
}

void TestInteractiveProgram::openingTheProgramBringsTheOpenOneForward()
{
    TestEnv env;
    // What the background instance would start: a stand-in that leaves a file behind.
    const QString started = env.path(u"gestartet"_s);
    const QString standIn =
        env.writeFile(u"programm.sh"_s, "#!/bin/sh\ntouch \"" + QFile::encodeName(started) + "\"\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess program;
    program.setProcessEnvironment(environment(true));
    program.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), {u"/edit"_s});
    QVERIFY(program.waitForStarted());
    const auto cleanup = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    // Once its main window is up, the program answers and comes forward; nothing else is started.
    QTRY_VERIFY_WITH_TIMEOUT(ProgramWindowChannel::showProgramWindow(), 30000);
    ProgramWindowChannel::openProgramWindow(standIn);
    QTest::qWait(500);
    QVERIFY(!QFile::exists(started));
    QCOMPARE(program.state(), QProcess::Running);

    // Without an open program, the program is started.
    program.kill();
    program.waitForFinished();
    ProgramWindowChannel::openProgramWindow(standIn);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
}

QTEST_GUILESS_MAIN(TestInteractiveProgram)
#include "tst_interactiveprogram.moc"
