#include "TestEnv.h"
#include "store/BackupSet.h"
#include "store/JobItems.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program in the test's environment (HOME, XDG_* and TMPDIR point into the test folder), on the
// console, or with display on Qt's offscreen platform.
Result runProgram(const QStringList& args, const QString& language = u"C.UTF-8"_s, bool display = false)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, language);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    if (display) {
        // A graphical session as the program sees it, drawn by Qt's offscreen platform.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"DISPLAY"_s, u":qvsafe-test"_s);
    } else
        environment.remove(u"QT_QPA_PLATFORM"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), args);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void versionAndHelp();
    void demoSavesReloadsAndPrintsTheJob();
    void addWithCloseWritesTheJobFile();
    void startRunsTheJobWithItsExitCode();
    void startWithADisplayEndsOnItsOwn();
};

void TestProgram::versionAndHelp()
{
    TestEnv env;
    const Result version = runProgram({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith(u"qvsafe (Quarvel Backup) "_s));
    const Result english = runProgram({u"--help"_s}, u"en_US.UTF-8"_s);
    QCOMPARE(english.exitCode, 0);
    QVERIFY2(english.out.contains(u"/start JOB"_s), qPrintable(english.out));
    const Result german = runProgram({u"--help"_s}, u"de_DE.UTF-8"_s);
    QVERIFY2(german.out.contains(u"/start AUFTRAG"_s), qPrintable(german.out));
}

void TestProgram::demoSavesReloadsAndPrintsTheJob()
{
    TestEnv env;
    const Result demo = runProgram({u"--demo"_s, env.path(u"demo"_s)}, u"de_DE.UTF-8"_s);
    QCOMPARE(demo.exitCode, 0);
    QVERIFY2(demo.out.contains(u"Element 1: "_s + env.path(u"demo/Quelle/"_s)), qPrintable(demo.out));
    QVERIFY(demo.out.contains(u"Ausgeschlossen: *.tmp"_s));
    QVERIFY(LoadBackupSet(*env.ctx, env.path(u"demo/Demo.qvb"_s), false, false, QString()));
    QCOMPARE(JobItems::readItems(*env.ctx->job.table).size(), 2);
}

void TestProgram::addWithCloseWritesTheJobFile()
{
    TestEnv env;
    const QString job = env.path(u"Mein Auftrag"_s); // ".qvb" is added
    const Result add = runProgram({job, u"/close"_s, u"/encrypt"_s, u"/add"_s, u"/home/a"_s, u"/media/b"_s});
    QCOMPARE(add.exitCode, 0);
    QVERIFY(LoadBackupSet(*env.ctx, job + u".qvb"_s, false, false, QString()));
    const QList<JobItem> items = JobItems::readItems(*env.ctx->job.table);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].BackupFrom, u"/home/a"_s);
    QVERIFY(items[0].bEncrypted && items[0].bPreservePath);
}

void TestProgram::startRunsTheJobWithItsExitCode()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const auto saveJob = [&](const QString& name) {
        LoadBackupSet(*env.ctx, QString(), true, true, QString());
        JobItem item;
        item.BackupFrom = env.path(u"Quelle/"_s);
        item.BackupTo = env.path(u"Ziel/"_s);
        item.IncludeSubFolders = true;
        item.Checked = true;
        JobItems::addItem(*env.ctx->job.table, item);
        const QString jobFile = env.path(name + u".qvb"_s);
        return SaveBackupSet(*env.ctx, jobFile) ? jobFile : QString();
    };
    const QString good = saveJob(u"Gut"_s);
    QVERIFY(!good.isEmpty());
    const Result run = runProgram({u"/start"_s, good}, u"de_DE.UTF-8"_s);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"Das Backup Gut wurde durchgeführt.\nAnzahl gesicherte Dateien: 1"_s),
             qPrintable(run.err));
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/a.txt"_s)), "a"_ba);

    const Result missing = runProgram({u"/start"_s, env.path(u"Fehlt.qvb"_s)}, u"de_DE.UTF-8"_s);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(u"kann nicht gefunden werden"_s), qPrintable(missing.err));

    // A name that is not UTF-8 cannot be backed up: the file fails, no error message otherwise
    const QByteArray bad = QFile::encodeName(env.path(u"Quelle/"_s)) + "Gr\xfc\xdf.txt";
    QCOMPARE(::close(::creat(bad.constData(), 0644)), 0);
    const auto cleanup = qScopeGuard([&] { ::unlink(bad.constData()); }); // QTemporaryDir cannot remove it
    const QString failing = saveJob(u"Fehlerhaft"_s);
    const Result failed = runProgram({u"/start"_s, failing}, u"de_DE.UTF-8"_s);
    QCOMPARE(failed.exitCode, 2);
    QVERIFY2(failed.err.contains(u"Konnte nicht kopiert werden:"_s), qPrintable(failed.err));
}

void TestProgram::startWithADisplayEndsOnItsOwn()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    LoadBackupSet(*env.ctx, QString(), true, true, QString());
    JobItem item;
    item.BackupFrom = env.path(u"Quelle/"_s);
    item.BackupTo = env.path(u"Ziel/"_s);
    item.IncludeSubFolders = true;
    item.Checked = true;
    item.bPreservePath = false;
    JobItems::addItem(*env.ctx->job.table, item);
    const QString job = env.path(u"Fenster.qvb"_s);
    QVERIFY(SaveBackupSet(*env.ctx, job));

    // The run shows its windows, and with nothing to report the process ends without waiting for a click.
    const Result run = runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s, true);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"Das Backup Fenster wurde durchgeführt."_s), qPrintable(run.err));
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/a.txt"_s)), "a"_ba);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
