#include "FaultRun.h"
#include "MountedTmpfs.h"
#include "TestEnv.h"
#include "engine/HistorizedVersions.h"
#include "engine/ZipComponent.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"
#include "store/RegistryHive.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int SmallFiles = 3000;
constexpr int Folders = 30;
constexpr int LargeFiles = 3;
constexpr qint64 LargeSize = 8 << 20;
constexpr int Kills = 20;

QByteArray hashOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// What changes when a file is written or replaced.
struct Seen {
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const Seen&) const = default;
};

Seen seenOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {st.st_ino, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

bool isPartFile(const QString& name)
{
    return name.startsWith(u".qvb-"_s) && name.endsWith(u".part"_s);
}

// A source tree whose every file version is remembered, and the backup of it that a versioned item keeps.
class World {
public:
    TestEnv env;
    // The trees live on a tmpfs where one can be mounted: a killed process is what is tested, not the disk.
    MountedTmpfs disk{env.path(u"disk"_s), u"size=512m"_s};
    QString src = env.path(u"disk/src/"_s);
    QString dst = env.path(u"disk/dst/"_s);
    QString jobFile;
    QRandomGenerator random{20240315};

    World()
    {
        for (int i = 0; i < SmallFiles; ++i)
            m_files << u"d%1/f%2.txt"_s.arg(i % Folders, 2, 10, QChar(u'0')).arg(i);
        for (int i = 0; i < LargeFiles; ++i)
            m_files << u"gross/big%1.bin"_s.arg(i);
        for (const QString& file : std::as_const(m_files))
            writeVersion(file);
        QDir().mkpath(dst);

        AppContext& ctx = *env.ctx;
        ctx.registry.setDwordValue(ctx.registry.settingsRoot(), RegKeys::Settings, u"LoggingOn"_s, 1);
        loadBackupSet(ctx, QString(), true, true, QString());
        JobItem item;
        item.backupFrom = src;
        item.backupTo = dst;
        item.includeSubFolders = true;
        item.checked = true;
        item.keepVersions = true; // historized versions
        item.preservePath = false;
        JobItems::addItem(*ctx.job.table, item);
        jobFile = env.path(u"Absturz.qvb"_s);
        saveBackupSet(ctx, jobFile);
    }

    // A new version of a source file: new content and a modification time of its own.
    void writeVersion(const QString& relative)
    {
        const bool large = relative.startsWith(u"gross/"_s);
        QByteArray content(large ? LargeSize : qint64(random.bounded(8192)), Qt::Uninitialized);
        for (qsizetype i = 0; i + 4 <= content.size(); i += 4)
            qToUnaligned(random.generate(), content.data() + i);
        const QString path = env.writeFile(u"disk/src/"_s + relative, content);
        const timespec times[2] = {{m_nextTime, 0}, {m_nextTime, 0}};
        ++m_nextTime;
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        m_versions[relative].insert(QCryptographicHash::hash(content, QCryptographicHash::Md5));
        m_current[relative] = QCryptographicHash::hash(content, QCryptographicHash::Md5);
    }

    void changeSomeFiles()
    {
        for (const QString& file : std::as_const(m_files))
            if (random.bounded(4) == 0 || (file.startsWith(u"gross/"_s) && random.bounded(2) == 0))
                writeVersion(file);
    }

    // Starts the real program on the job; the caller ends it.
    void start(QProcess& process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), {u"/start"_s, jobFile, u"--console"_s});
    }

    // Every file of the backup is a complete version of its source: the copy under the source's name, a
    // historized copy, or a part file of a copy that was cut off. Historized copies once seen stay as they are.
    void checkBackup()
    {
        QDirIterator it(dst, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QHash<QString, Seen> historized;
        QHash<QString, Seen> copies;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(dst.size());
            if (isPartFile(it.fileName()))
                continue;
            const Seen seen = seenOf(path);
            if (m_versions.contains(relative)) {
                if (m_copies.value(relative) != seen) // a copy checked before that was not replaced since
                    QVERIFY2(m_versions[relative].contains(hashOf(path)), qPrintable(u"not a version: "_s + relative));
                copies.insert(relative, seen);
                continue;
            }
            if (!m_historized.contains(relative)) {
                const QString folder = relative.left(relative.lastIndexOf(u'/') + 1);
                QString plain;
                QVERIFY2(isHistorizedCopyName(path, &plain) && m_versions.contains(folder + plain),
                         qPrintable(u"a file of no source: "_s + relative));
                QVERIFY2(m_versions[folder + plain].contains(hashOf(path)),
                         qPrintable(u"historized copy of no version: "_s + relative));
            }
            historized.insert(relative, seen);
        }
        for (auto seen = m_historized.cbegin(); seen != m_historized.cend(); ++seen) {
            QVERIFY2(historized.contains(seen.key()), qPrintable(u"historized copy lost: "_s + seen.key()));
            QVERIFY2(historized[seen.key()] == *seen, qPrintable(u"historized copy changed: "_s + seen.key()));
        }
        m_historized = historized;
        m_copies = copies;
    }

    // The job loads with its item, and every settings file holds exactly what the program writes.
    void checkJobAndSettings()
    {
        env.restartContext();
        QVERIFY(loadBackupSet(*env.ctx, jobFile, false, false, QString()));
        QCOMPARE(JobItems::readItems(*env.ctx->job.table).size(), 1);
        QDirIterator it(env.path(u"config"_s), {u"*.reg"_s}, QDir::Files, QDirIterator::Subdirectories);
        int hives = 0;
        while (it.hasNext()) {
            const QByteArray content = TestEnv::readFile(it.next());
            const QString root = u"HKEY_CURRENT_USER"_s;
            QCOMPARE(RegistryHiveFile::serialize(RegistryHiveFile::parse(content, root), root), content);
            ++hives;
        }
        QVERIFY(hives >= 1);
        QCOMPARE(env.ctx->registry.dwordValue(env.ctx->registry.settingsRoot(), RegKeys::Settings, u"LoggingOn"_s), 1);
    }

    // The backup holds the current version of every source file and nothing unfinished.
    void checkBackupEqualsSource()
    {
        for (auto file = m_current.cbegin(); file != m_current.cend(); ++file)
            QVERIFY2(hashOf(dst + file.key()) == file.value(), qPrintable(u"not current: "_s + file.key()));
        QDirIterator it(dst, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QVERIFY2(!isPartFile(it.fileName()), qPrintable(u"left over: "_s + it.filePath()));
        }
    }

private:
    QStringList m_files;
    QHash<QString, QSet<QByteArray>> m_versions;
    QHash<QString, QByteArray> m_current;
    QHash<QString, Seen> m_historized;
    QHash<QString, Seen> m_copies;
    qint64 m_nextTime = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
};
} // namespace

// The real program killed at random moments of its runs: what it leaves is always a backup of complete
// versions, and the next run finishes it.
class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedRunsLeaveCompleteVersions()
    {
        World world;
        int killedWhileRunning = 0;
        qint64 runTime = 1000; // of the last run that ended by itself: the kills spread over such a run
        for (int round = 0; round < Kills; ++round) {
            if (round > 0)
                world.changeSomeFiles();
            QProcess process;
            QElapsedTimer clock;
            clock.start();
            world.start(process);
            QVERIFY(process.waitForStarted());
            QThread::msleep(world.random.bounded(int(runTime)));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(30000));
            if (process.exitStatus() == QProcess::NormalExit) {
                QCOMPARE(process.exitCode(), 0);
                runTime = std::max<qint64>(clock.elapsed(), 50);
            } else {
                ++killedWhileRunning;
            }
            world.checkBackup();
            if (QTest::currentTestFailed())
                return;
            world.checkJobAndSettings();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(killedWhileRunning >= Kills / 2, qPrintable(QString::number(killedWhileRunning)));

        QProcess last;
        world.start(last);
        QVERIFY(last.waitForFinished(60000));
        QCOMPARE(last.exitStatus(), QProcess::NormalExit);
        QCOMPARE(last.exitCode(), 0);
        world.checkBackup();
        world.checkBackupEqualsSource();
        world.checkJobAndSettings();
    }

    // The real program killed while it packs a large file: the zip writer's temporary files stay behind, and the
    // next run removes them and writes the archive whole.
    void killedPackingLeavesNothingAfterTheNextRun()
    {
        FaultRun f;
        MountedTmpfs disk(f.env.path(u"disk"_s), u"size=256m"_s);
        const QString dst = f.env.path(u"disk/dst/"_s);
        QByteArray content(48 << 20, Qt::Uninitialized);
        QRandomGenerator random(3);
        for (qsizetype i = 0; i + 4 <= content.size(); i += 4)
            qToUnaligned(random.generate(), content.data() + i);
        FaultRun::writeFile(f.src + u"gross.bin"_s, content, 0);
        f.addItem(f.src, dst, false, true);
        const QString jobFile = f.env.path(u"Gepackt.qvb"_s);
        saveBackupSet(f.ctx(), jobFile);
        const auto temporaries = [&dst] { return QDir(dst).entryList({u".qvb*"_s}, QDir::Files | QDir::Hidden); };

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), {u"/start"_s, jobFile, u"--console"_s});
        QVERIFY(process.waitForStarted());
        // Killed once the packing has written part of the archive.
        for (;;) {
            const QStringList written = temporaries();
            if (written.size() >= 2 || std::any_of(written.begin(), written.end(), [&](const QString& name) {
                    return QFileInfo(dst + name).size() > 0;
                }))
                break;
            if (process.waitForFinished(2))
                QSKIP("the run ended before it could be killed while packing");
        }
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(30000));
        QVERIFY(!temporaries().isEmpty());
        QVERIFY(!QFileInfo::exists(dst + u"gross.bin.zip"_s));

        QCOMPARE(f.run(), 0);
        QCOMPARE(temporaries(), QStringList());
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"gross.bin.zip"_s});
        ZipComponent zip;
        zip.open(dst + u"gross.bin.zip"_s);
        QCOMPARE(zip.entrySize(1), qint64(content.size()));
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
