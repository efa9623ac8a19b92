#include "OtherUser.h"
#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "store/EncryptionPassword.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/RecentFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

enum class Session {
    Console,            // no display at all
    Offscreen,          // a graphical session as the program sees it, drawn by Qt's offscreen platform
    UnreachableDisplay, // DISPLAY names a server that does not answer
};

// Runs the real program in the test's environment (HOME, XDG_* and TMPDIR point into the test folder), with
// the session given and the extra variables.
// Starts the real program in the test's environment (HOME, XDG_* and TMPDIR point into the test folder), with
// the session given and the extra variables.
void startProgram(QProcess& process, const QStringList& args, const QString& language, Session session,
                  const QList<std::pair<QString, QString>>& extraEnvironment = {}, const QString& workingFolder = {})
{
    process.setWorkingDirectory(workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, language);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    if (session == Session::Offscreen) {
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"DISPLAY"_s, u":qvsafe-test"_s);
    } else if (session == Session::UnreachableDisplay) {
        environment.insert(u"DISPLAY"_s, u"unix:/nonexistent/qvsafe-test"_s);
    }
    for (const auto& [name, value] : extraEnvironment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), args);
    process.closeWriteChannel();
}

Result finished(QProcess& process)
{
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Runs the real program to its end (see startProgram).
Result runProgram(const QStringList& args, const QString& language = u"C.UTF-8"_s, Session session = Session::Console,
                  const QList<std::pair<QString, QString>>& extraEnvironment = {}, const QString& workingFolder = {})
{
    QProcess process;
    startProgram(process, args, language, session, extraEnvironment, workingFolder);
    return finished(process);
}

// A saved job of one active item that backs up the folder "Quelle" of the test into "Ziel", with the script run
// before it.
QString saveJob(TestEnv& env, const QString& name, bool preservePath = true, const QString& beforeScript = {})
{
    loadBackupSet(*env.ctx, QString(), true, true, QString());
    JobItem item;
    item.backupFrom = env.path(u"Quelle/"_s);
    item.backupTo = env.path(u"Ziel/"_s);
    item.includeSubFolders = true;
    item.checked = true;
    item.preservePath = preservePath;
    JobItems::addItem(*env.ctx->job.table, item);
    if (!beforeScript.isEmpty()) {
        setTaskProperty(*env.ctx->job.table, u"IKR"_s, u"1"_s); // stands on the properties row
        env.ctx->job.table->setField(JobColumn::BackupFrom, beforeScript);
    }
    const QString jobFile = env.path(name + u".qvb"_s);
    return saveBackupSet(*env.ctx, jobFile) ? jobFile : QString();
}

// Saves at path a job of one item from "Quelle" into the folder to, with a before-script when one is given.
bool saveJobAt(TestEnv& env, const QString& path, const QString& to, const QString& beforeScript = {})
{
    loadBackupSet(*env.ctx, QString(), true, true, QString());
    JobItems::addItem(
        *env.ctx->job.table,
        {.backupFrom = env.path(u"Quelle/"_s), .backupTo = to, .includeSubFolders = true, .checked = true});
    if (!beforeScript.isEmpty()) {
        setTaskProperty(*env.ctx->job.table, u"IKR"_s, u"1"_s);
        env.ctx->job.table->setField(JobColumn::BackupFrom, beforeScript);
    }
    return QDir().mkpath(QFileInfo(path).path()) && saveBackupSet(*env.ctx, path);
}

void setOwnerAndMode(const QString& path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::chown(name.constData(), owner, owner), 0);
    QCOMPARE(::chmod(name.constData(), mode), 0);
}
} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void versionAndHelp();
    void thePasswordIsWrittenNowhere();
    void demoSavesReloadsAndPrintsTheJob();
    void addWithCloseWritesTheJobFile();
    void commandLinePathsAreTakenAsTyped();
    void anUnreachableDisplayLeavesTheConsole();
    void aMissingPasswordIsNamedOnTheConsole();
    void ctrlCCancelsTheRun();
    void startRunsTheJobWithItsExitCode();
    void startWithADisplayEndsOnItsOwn();
    void unknownSwitchesAreRefusedAtOnce_data();
    void unknownSwitchesAreRefusedAtOnce();
    void anErrorEscapingTheRunEndsWithExitCodeOne();
    void demoWorksOnlyInAFolderOfItsOwn();
    void aJobRunsOnceWhateverTheSession();
    void aJobFileCutShortDoesNotRun();
    void aJobInTheCurrentFolderMustBeTheUsersOwn_data();
    void aJobInTheCurrentFolderMustBeTheUsersOwn();
    void addWithCloseSavesTheJobItLoaded();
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
    QVERIFY(loadBackupSet(*env.ctx, env.path(u"demo/Demo.qvb"_s), false, false, QString()));
    QCOMPARE(JobItems::readItems(*env.ctx->job.table).size(), 2);

    // In English the demo's folders and files have English names.
    const Result english = runProgram({u"--demo"_s, env.path(u"english"_s)}, u"en_US.UTF-8"_s);
    QCOMPARE(english.exitCode, 0);
    QVERIFY2(english.out.contains(u"Item 1: "_s + env.path(u"english/Source/"_s)), qPrintable(english.out));
    QVERIFY(QFileInfo::exists(env.path(u"english/Source/Letters/Letter to Anna.txt"_s)));
}

void TestProgram::addWithCloseWritesTheJobFile()
{
    TestEnv env;
    const QString job = env.path(u"Mein Auftrag"_s); // ".qvb" is added
    const Result add = runProgram({job, u"/close"_s, u"/encrypt"_s, u"/add"_s, u"/home/a"_s, u"/media/b"_s});
    QCOMPARE(add.exitCode, 0);
    QVERIFY(loadBackupSet(*env.ctx, job + u".qvb"_s, false, false, QString()));
    const QList<JobItem> items = JobItems::readItems(*env.ctx->job.table);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].backupFrom, u"/home/a"_s);
    QVERIFY(items[0].encrypted && items[0].preservePath);
}

// Paths as a user types them in a terminal: "/add" with relative paths stores them absolute, a new job named
// without a folder is saved in the current folder, and "/start NAME" finds a job of the job chooser's folder.
void TestProgram::commandLinePathsAreTakenAsTyped()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const Result add = runProgram({u"Neu"_s, u"/close"_s, u"/add"_s, u"Quelle/"_s, u"Ziel/"_s}, u"C.UTF-8"_s,
                                  Session::Console, {}, env.path(QString()));
    QCOMPARE(add.exitCode, 0);
    QVERIFY(loadBackupSet(*env.ctx, env.path(u"Neu.qvb"_s), false, false, QString()));
    const QList<JobItem> items = JobItems::readItems(*env.ctx->job.table);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].backupFrom, env.path(u"Quelle/"_s));
    QCOMPARE(items[0].backupTo, env.path(u"Ziel/"_s));

    const QString chooserFolder = defaultJobFolder(*env.ctx);
    QVERIFY(QDir().mkpath(chooserFolder));
    QVERIFY(QFile::copy(env.path(u"Neu.qvb"_s), chooserFolder + u"Nacht.qvb"_s));
    const Result run = runProgram({u"/start"_s, u"Nacht"_s}, u"C.UTF-8"_s, Session::Console, {}, QDir::rootPath());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/a.txt"_s)), "a"_ba);
}

// Ctrl-C during a run cancels it as the cancel button does, without a question: the file being copied is
// dropped (its old copy stays whole, no part file is left), the run says it was not completed, exit code 1.
void TestProgram::ctrlCCancelsTheRun()
{
    TestEnv env;
    const QStringList names{u"1.bin"_s, u"2.bin"_s, u"3.bin"_s, u"4.bin"_s};
    for (const QString& name : names)
        env.writeFile(u"Quelle/"_s + name, "old");
    const QString job = saveJob(env, u"Auftrag"_s);
    QCOMPARE(runProgram({u"/start"_s, job}).exitCode, 0);
    const QByteArray chunk(1 << 20, 'n');
    for (const QString& name : names) {
        QFile file(env.path(u"Quelle/"_s + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int mib = 0; mib < 200; ++mib)
            QCOMPARE(file.write(chunk), chunk.size());
    }

    QProcess process;
    startProgram(process, {u"/start"_s, job}, u"en_US.UTF-8"_s, Session::Console);
    const QString copies = env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/"_s);
    const auto partFiles = [&] { return QDir(copies).entryList({u".qvb-*.part"_s}, QDir::Files | QDir::Hidden); };
    while (partFiles().isEmpty() && process.state() != QProcess::NotRunning)
        QThread::usleep(500);
    if (process.state() == QProcess::NotRunning)
        QSKIP("the run ended before a copy could be interrupted");
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    const Result cancelled = finished(process);

    QCOMPARE(cancelled.exitCode, 1);
    QVERIFY2(cancelled.err.contains(u"could not be completed"_s), qPrintable(cancelled.err));
    QCOMPARE(partFiles(), QStringList());
    int kept = 0;
    for (const QString& name : names) {
        const qint64 size = QFileInfo(copies + name).size();
        QVERIFY2(size == 3 || size == 200 * chunk.size(), qPrintable(name + u": "_s + QString::number(size)));
        kept += size == 3;
    }
    QVERIFY(kept > 0);
}

// An encrypted item without a stored password, run from a script: nobody can be asked, so the run stops
// and says what is missing and where it is set; nothing is written.
void TestProgram::aMissingPasswordIsNamedOnTheConsole()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    loadBackupSet(*env.ctx, QString(), true, true, QString());
    JobItems::addItem(*env.ctx->job.table, {.backupFrom = env.path(u"Quelle/"_s),
                                            .backupTo = env.path(u"Ziel/"_s),
                                            .checked = true,
                                            .encrypted = true,
                                            .zipFormat = ZipFormat::Zipped});
    const QString job = env.path(u"Geheim.qvb"_s);
    QVERIFY(saveBackupSet(*env.ctx, job));
    const Result run = runProgram({u"/start"_s, job}, u"en_US.UTF-8"_s);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"No password is stored for encrypted items"_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"Extras > Options > Encryption"_s), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/a.txt.zip"_s)));
}

// A display that cannot be opened (a stale DISPLAY after ssh -X): the run falls back to the console, and the
// windows say that they need a graphical session, instead of the toolkit aborting the program.
void TestProgram::anUnreachableDisplayLeavesTheConsole()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString job = saveJob(env, u"Auftrag"_s);
    const Result run = runProgram({u"/start"_s, job}, u"en_US.UTF-8"_s, Session::UnreachableDisplay);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"The backup Auftrag was completed.\nNumber of files backed up: 1"_s),
             qPrintable(run.err));
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/"_s) + u"ROOT$"_s + env.path(u"Quelle/a.txt"_s)), QByteArray("a"));

    const Result windows = runProgram({job}, u"en_US.UTF-8"_s, Session::UnreachableDisplay);
    QCOMPARE(windows.exitCode, 1);
    QVERIFY2(windows.err.contains(u"graphical session"_s), qPrintable(windows.err));
}

void TestProgram::startRunsTheJobWithItsExitCode()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString good = saveJob(env, u"Gut"_s);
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
    const QString failing = saveJob(env, u"Fehlerhaft"_s);
    const Result failed = runProgram({u"/start"_s, failing}, u"de_DE.UTF-8"_s);
    QCOMPARE(failed.exitCode, 2);
    QVERIFY2(failed.err.contains(u"Konnte nicht kopiert werden:"_s), qPrintable(failed.err));
}

void TestProgram::startWithADisplayEndsOnItsOwn()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString job = saveJob(env, u"Fenster"_s, false);
    QVERIFY(!job.isEmpty());

    // The run shows its windows, and with nothing to report the process ends without waiting for a click.
    const Result run = runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s, Session::Offscreen);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"Das Backup Fenster wurde durchgeführt."_s), qPrintable(run.err));
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/a.txt"_s)), "a"_ba);
}

void TestProgram::unknownSwitchesAreRefusedAtOnce_data()
{
    QTest::addColumn<Session>("session");
    QTest::addRow("no display") << Session::Console;
    QTest::addRow("unreachable display") << Session::UnreachableDisplay;
}

void TestProgram::unknownSwitchesAreRefusedAtOnce()
{
    QFETCH(Session, session);
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString job = saveJob(env, u"Auftrag"_s);
    for (const QStringList& args : {QStringList{u"--frob"_s}, QStringList{u"/start"_s, job, u"--frob"_s}}) {
        const Result refused = runProgram(args, u"en_US.UTF-8"_s, session);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(u"Unknown switch --frob. Usage: qvsafe [JOB] [switches]"_s),
                 qPrintable(refused.err));
        QCOMPARE(refused.out, QString());
    }
    QVERIFY(!QFileInfo::exists(env.path(u"Ziel"_s))); // the job did not run

    // The switches of the program still work, also where the display cannot be reached.
    QCOMPARE(runProgram({u"--version"_s}, u"en_US.UTF-8"_s, session).exitCode, 0);
    QCOMPARE(runProgram({u"--help"_s}, u"en_US.UTF-8"_s, session).exitCode, 0);
    const Result console = runProgram({u"--console"_s, u"/start"_s, job}, u"en_US.UTF-8"_s, session);
    QCOMPARE(console.exitCode, 0);
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/a.txt"_s)), "a"_ba);
}

void TestProgram::anErrorEscapingTheRunEndsWithExitCodeOne()
{
    TestEnv env;
    // The job is a FIFO, which is never opened (the open would wait for a writer): the start ends with the reason.
    const QString job = env.path(u"Rohr.qvb"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(job).constData(), 0600), 0);
    const Result run = runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s, Session::Console);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(job + u" ist keine gewöhnliche Datei"_s), qPrintable(run.err));
    QVERIFY2(!run.err.contains(u"terminate"_s), qPrintable(run.err));
}

void TestProgram::demoWorksOnlyInAFolderOfItsOwn()
{
    TestEnv env;
    env.writeFile(u"Meins/Brief.txt"_s, "meine Daten");
    const Result refused = runProgram({u"--demo"_s, env.path(u"Meins"_s)}, u"de_DE.UTF-8"_s);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(u"Der Ordner "_s + env.path(u"Meins/"_s) + u" wurde nicht von der Vorführung"_s),
             qPrintable(refused.err));
    QCOMPARE(QDir(env.path(u"Meins"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Brief.txt"_s});
    QCOMPARE(TestEnv::readFile(env.path(u"Meins/Brief.txt"_s)), "meine Daten"_ba);

    // A folder of the demo is used again; the default folder (in the temporary folder) works as well.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(runProgram({u"--demo"_s, env.path(u"Vorführung"_s)}).exitCode, 0);
    QVERIFY(QFileInfo::exists(env.path(u"Vorführung/.qvsafe-demo"_s)));
    QCOMPARE(runProgram({u"--demo"_s}).exitCode, 0);
    QVERIFY(QFileInfo::exists(QDir::tempPath() + u"/qvsafe-demo/Demo.qvb"_s));
}

// A start from cron and one from a desktop session have runtime folders of their own: the second start of a job
// is refused all the same, also by another name of the job file. The job file lies in its own source: the run's
// lock on it does not make it a file in use.
void TestProgram::aJobRunsOnceWhateverTheSession()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString started = env.path(u"gestartet"_s);
    const QString go = env.path(u"weiter"_s);
    const QString job = saveJob(env, u"Quelle/Auftrag"_s, true,
                                u"touch '"_s + started + u"'; while [ ! -e '"_s + go + u"' ]; do sleep 0.05; done"_s);
    QVERIFY(QFile::link(job, env.path(u"Verweis.qvb"_s)));
    const QString copies = env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/"_s);
    const auto runtimeFolder = [&](const QString& name) {
        const QString folder = env.path(name);
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return QList<std::pair<QString, QString>>{{u"XDG_RUNTIME_DIR"_s, folder}};
    };

    QProcess first;
    startProgram(first, {u"/start"_s, job}, u"de_DE.UTF-8"_s, Session::Console, runtimeFolder(u"cron"_s));
    while (!QFileInfo::exists(started) && first.state() != QProcess::NotRunning)
        QThread::usleep(1000);
    QVERIFY2(QFileInfo::exists(started), qPrintable(QString::fromUtf8(first.readAllStandardError())));
    for (const QString& name : {job, env.path(u"Verweis.qvb"_s)}) {
        const Result second =
            runProgram({u"/start"_s, name}, u"de_DE.UTF-8"_s, Session::Console, runtimeFolder(u"desktop"_s));
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(u"Der Auftrag "_s + name + u" wird bereits ausgeführt."_s), qPrintable(second.err));
    }
    QVERIFY(!QFileInfo::exists(copies + u"a.txt"_s));

    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    const Result firstResult = finished(first);
    QVERIFY2(firstResult.exitCode == 0, qPrintable(firstResult.err));
    QCOMPARE(TestEnv::readFile(copies + u"a.txt"_s), "a"_ba);
    QCOMPARE(TestEnv::readFile(copies + u"Auftrag.qvb"_s), TestEnv::readFile(job));
    const Result afterwards = runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s, Session::Console, runtimeFolder(u"desktop"_s));
    QCOMPARE(afterwards.exitCode, 0);
}

void TestProgram::aJobFileCutShortDoesNotRun()
{
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString job = saveJob(env, u"Auftrag"_s);
    const QByteArray whole = TestEnv::readFile(job);
    env.writeFile(u"Auftrag.qvb"_s, whole.chopped(1));
    const Result cut = runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s);
    QCOMPARE(cut.exitCode, 1);
    QVERIFY2(cut.err.contains(u"Die Datei ist beschädigt; Eintrag 2 konnte nicht gelesen werden."_s),
             qPrintable(cut.err));
    QVERIFY(!QFileInfo::exists(env.path(u"Ziel"_s)));

    env.writeFile(u"Auftrag.qvb"_s, whole);
    QCOMPARE(runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s).exitCode, 0);
}

void TestProgram::thePasswordIsWrittenNowhere()
{
    TestEnv env;
    const QString password = u"Zauberwort-8421-\u00C4\u00D6"_s;
    AppContext& ctx = *env.ctx;
    EncryptionPassword::store(ctx.registry, password);
    const RegRoot root = ctx.registry.settingsRoot();
    ctx.registry.setDwordValue(root, RegKeys::Settings, u"LoggingOn"_s, 1);
    ctx.registry.setDwordValue(root, RegKeys::Settings, u"LoggingEachFile"_s, 1);
    ctx.registry.setTextValue(root, RegKeys::Settings, u"LogfilePath"_s, env.path(u"LOG/"_s));
    env.writeFile(u"Quelle/a.txt"_s, "Alpha");
    env.writeFile(u"Quelle/Ordner,mit Komma/b.txt"_s, "Bravo"); // packed through a temporary copy
    loadBackupSet(ctx, QString(), true, true, QString());
    JobItem item;
    item.backupFrom = env.path(u"Quelle/"_s);
    item.backupTo = env.path(u"Ziel/"_s);
    item.includeSubFolders = true;
    item.checked = true;
    item.keepVersions = true; // versions
    item.encrypted = true;
    item.zipFormat = ZipFormat::Zipped;
    JobItems::addItem(*ctx.job.table, item);
    for (const QString& property : {u"CHK"_s, u"SYNC"_s})
        setTaskProperty(*ctx.job.table, property, u"1"_s);
    const QString job = env.path(u"Geheim.qvb"_s);
    QVERIFY(saveBackupSet(ctx, job));

    QString printed;
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            env.writeFile(u"Quelle/a.txt"_s, "Alpha, changed"); // the second run keeps a version
        const Result run = runProgram({u"/start"_s, job}, u"de_DE.UTF-8"_s);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        printed += run.out + run.err;
    }
    QVERIFY(QFileInfo::exists(env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/a.txt.zip"_s)));

    const QList<QByteArray> forms = {password.toUtf8(), password.toLatin1(),
                                     QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)};
    QVERIFY(!printed.contains(password));
    int files = 0;
    QDirIterator it(env.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink())
            continue;
        ++files;
        const QByteArray content = TestEnv::readFile(path);
        for (const QByteArray& form : forms)
            QVERIFY2(!content.contains(form), qPrintable(u"the password is in "_s + path));
    }
    QVERIFY(files >= 6); // job, settings, log, copies, versions, trace
}

// "/start Daily" as root in a folder other users share: a job there that another user wrote or may change is not
// run (its before-script would run as root); the console says why, and the job of that name in the job folder runs.
void TestProgram::aJobInTheCurrentFolderMustBeTheUsersOwn_data()
{
    QTest::addColumn<uint>("jobOwner");
    QTest::addColumn<uint>("jobMode");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("folderMode");
    QTest::addColumn<QString>("reason"); // empty: the job in the current folder runs
    const uint other = OtherUser::Id;
    QTest::addRow("another user's") << other << 0644u << 0u << 01777u << u"belongs to another user"_s;
    QTest::addRow("writable by the group") << 0u << 0664u << 0u << 01777u << u"Other users may change"_s;
    QTest::addRow("in another user's folder") << 0u << 0644u << other << 0755u << u"The folder of"_s;
    QTest::addRow("in a folder all may write") << 0u << 0644u << 0u << 0777u << u"The folder of"_s;
    QTest::addRow("root's own, sticky folder") << 0u << 0644u << 0u << 01777u << QString();
}

void TestProgram::aJobInTheCurrentFolderMustBeTheUsersOwn()
{
    QFETCH(uint, jobOwner);
    QFETCH(uint, jobMode);
    QFETCH(uint, folderOwner);
    QFETCH(uint, folderMode);
    QFETCH(QString, reason);
    if (const QString why = OtherUser::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    const QString marker = env.path(u"script-ran"_s);
    const QString shared = env.path(u"shared/"_s);
    QVERIFY(saveJobAt(env, shared + u"Daily.qvb"_s, env.path(u"Ziel/"_s), u"touch '"_s + marker + u'\''));
    QVERIFY(saveJobAt(env, defaultJobFolder(*env.ctx) + u"Daily.qvb"_s, env.path(u"Eigen/"_s)));
    setOwnerAndMode(shared + u"Daily.qvb"_s, jobOwner, jobMode);
    setOwnerAndMode(shared, folderOwner, folderMode);

    const Result run = runProgram({u"/start"_s, u"Daily"_s}, u"en_US.UTF-8"_s, Session::Console, {}, shared);
    const QString console = run.err + run.out;
    QCOMPARE(run.exitCode, 0);
    if (reason.isEmpty()) {
        QVERIFY(QFileInfo::exists(marker));
        QCOMPARE(TestEnv::readFile(env.path(u"Ziel/ROOT$"_s) + env.path(u"Quelle/a.txt"_s)), "a"_ba);
        return;
    }
    QVERIFY(!QFileInfo::exists(marker));
    QVERIFY(!QFileInfo::exists(env.path(u"Ziel"_s)));
    QCOMPARE(TestEnv::readFile(env.path(u"Eigen/ROOT$"_s) + env.path(u"Quelle/a.txt"_s)), "a"_ba);
    QVERIFY2(console.contains(reason), qPrintable(console));
    QVERIFY2(console.contains(u"Using the job in the job folder instead: "_s + defaultJobFolder(*env.ctx)),
             qPrintable(console));
}

// "NAME /close /add ..." where NAME is a job of the job folder, typed in another folder: the item goes into that job,
// no second job is made in the current folder, and the recent list names the job by its whole path. A named job
// that cannot be read is never written over with the new item alone.
void TestProgram::addWithCloseSavesTheJobItLoaded()
{
    TestEnv env;
    const QString job = defaultJobFolder(*env.ctx) + u"Nacht.qvb"_s;
    QVERIFY(saveJobAt(env, job, env.path(u"Ziel/"_s)));
    const QString work = env.path(u"work"_s);
    QVERIFY(QDir().mkpath(work));
    const QStringList addition{u"/close"_s, u"/add"_s, u"/home/b/"_s, u"/media/b/"_s};

    const Result add = runProgram(QStringList{u"Nacht"_s} + addition, u"C.UTF-8"_s, Session::Console, {}, work);
    QCOMPARE(add.exitCode, 0);
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    env.restartContext();
    QVERIFY(loadBackupSet(*env.ctx, job, false, false, QString()));
    const QList<JobItem> items = JobItems::readItems(*env.ctx->job.table);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1].backupFrom, u"/home/b/"_s);
    QCOMPARE(recentFiles(env.ctx->registry).value(0), job);

    const QByteArray damaged = "qvb but not a job";
    env.writeFile(u"work/Kaputt.qvb"_s, damaged);
    const Result refused = runProgram(QStringList{u"Kaputt"_s} + addition, u"C.UTF-8"_s, Session::Console, {}, work);
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(TestEnv::readFile(env.path(u"work/Kaputt.qvb"_s)), damaged);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
