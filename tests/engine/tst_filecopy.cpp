#include "ErrorOf.h"
#include "LockHolder.h"
#include "RunFixture.h"
#include "SmallDisk.h"
#include "TestEnv.h"
#include "engine/ArchiveState.h"
#include "engine/DestinationCopy.h"
#include "engine/FileReason.h"
#include "platform/FileCopy.h"
#include "platform/FileLocks.h"
#include "platform/FreeSpace.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray xattrOf(const QString& path, const char* name)
{
    char value[256];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

} // namespace

// The copy of one file: metadata, the temporary name, cancel, locked sources, the tool, a full disk, and
// the reason texts.
class TestFileCopy : public QObject {
    Q_OBJECT

private slots:
    void copyCarriesContentTimesModeAndAttributes()
    {
        TestEnv env;
        QByteArray content(5 << 20, 'a');
        content[4 << 20] = 'b';
        const QString source = env.writeFile(u"src/data.bin"_s, content);
        const QByteArray sourceName = QFile::encodeName(source);
        QVERIFY(::setxattr(sourceName.constData(), "user.note", "kept", 4, 0) == 0);
        // The archive stamp that earlier versions wrote on sources does not travel.
        QVERIFY(::setxattr(sourceName.constData(), "user.qvb.archived", "1:2:3", 5, 0) == 0);
        const timespec times[2] = {{1600000000, 111}, {1650000000, 987654321}};
        QVERIFY(::utimensat(AT_FDCWD, sourceName.constData(), times, 0) == 0);
        QVERIFY(::chmod(sourceName.constData(), 0444) == 0);
        // An older read-only copy is replaced.
        const QString dest = env.writeFile(u"dest/data.bin"_s, "old");
        QVERIFY(::chmod(QFile::encodeName(dest).constData(), 0400) == 0);

        const struct stat sourceBefore = statOf(source);
        QVERIFY(copyToDestination(*env.ctx, source, dest, false, {}, true));

        // The source's archive bit is cleared off the source: its change time stays.
        QVERIFY(!ArchiveState::isSet(*env.ctx, source));
        QCOMPARE(statOf(source).st_ctim.tv_nsec, sourceBefore.st_ctim.tv_nsec);
        QCOMPARE(statOf(source).st_ctim.tv_sec, sourceBefore.st_ctim.tv_sec);
        const struct stat st = statOf(dest); // before reading the copy moves its access time
        QCOMPARE(TestEnv::readFile(dest), content);
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
        QCOMPARE(st.st_mtim.tv_sec, time_t(1650000000));
        QCOMPARE(st.st_mtim.tv_nsec, 987654321L);
        QCOMPARE(st.st_atim.tv_sec, time_t(1600000000));
        QCOMPARE(xattrOf(dest, "user.note"), "kept"_ba);
        QVERIFY(xattrOf(dest, "user.qvb.archived").isEmpty());
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"data.bin"_s});
        QCOMPARE(env.ctx->run.lastDrive, u"/"_s);
    }

    // A cancel in the middle of the copy keeps the old copy under its name and leaves no partial file.
    void cancelMidCopyKeepsTheOldCopy()
    {
        TestEnv env;
        env.ui.queueAnswer(int(CancelCopyChoice::DeleteFile)); // the question the cancel asks
        const QString source = env.path(u"big.bin"_s);
        {
            // Allocated, not sparse: the copy has all of it to write.
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(::posix_fallocate(file.handle(), 0, qint64(128) << 20), 0);
        }
        const QString dest = env.writeFile(u"dest/big.bin"_s, "the previous copy");
        env.ctx->run.backupRunning = true;
        qint64 partSizeAtCancel = -1;
        bool beforeReplaceRan = false;
        QTimer::singleShot(0, [&] {
            const QStringList parts = entries(env.path(u"dest"_s)).filter(u".part"_s);
            if (parts.size() == 1)
                partSizeAtCancel = QFileInfo(env.path(u"dest/"_s + parts[0])).size();
            env.ctx->run.cancelRequested = true;
        });
        QCOMPARE(errorOf([&] { copyToDestination(*env.ctx, source, dest, false, [&] { beforeReplaceRan = true; }); }),
                 QvErr::UserCancelled);
        QVERIFY(partSizeAtCancel >= 0);
        QVERIFY(partSizeAtCancel < (qint64(128) << 20));
        QVERIFY(!beforeReplaceRan);
        QCOMPARE(TestEnv::readFile(dest), "the previous copy"_ba);
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"big.bin"_s});
        QVERIFY(env.ctx->run.abortThisCopy);
    }

    // A sparse file (50 MiB holding 4 KiB of data) is copied with its holes: the copy takes about as many blocks
    // as the data, and reads the same. Both the copy and the fallback's plain copy keep the holes.
    void sparseFileKeepsItsHoles_data()
    {
        QTest::addColumn<qint64>("dataAt");
        QTest::addColumn<bool>("plainCopy");
        const qint64 size = qint64(50) << 20;
        for (const bool plain : {false, true}) {
            const char* way = plain ? "plain copy" : "copy";
            QTest::addRow("%s, data at the start", way) << qint64(0) << plain;
            QTest::addRow("%s, data in the middle", way) << qint64(20) * (1 << 20) + 512 << plain;
            QTest::addRow("%s, data at the end", way) << size - 4096 << plain;
        }
    }
    void sparseFileKeepsItsHoles()
    {
        QFETCH(qint64, dataAt);
        QFETCH(bool, plainCopy);
        TestEnv env;
        const qint64 size = qint64(50) << 20;
        const QString source = env.path(u"disk.img"_s);
        QByteArray data(4096, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char('a' + i % 26);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size) && file.seek(dataAt));
            QCOMPARE(file.write(data), qint64(data.size()));
        }
        if (statOf(source).st_blocks > 64)
            QSKIP("the temporary folder's file system keeps no holes");
        const QString dest = env.writeFile(u"dest/disk.img"_s, "old");
        if (plainCopy)
            FileCopy::copyFile(source, dest);
        else
            QVERIFY(copyToDestination(*env.ctx, source, dest, false));
        const struct stat st = statOf(dest);
        QCOMPARE(qint64(st.st_size), size);
        QVERIFY2(st.st_blocks <= 64, qPrintable(QString::number(st.st_blocks)));
        QCOMPARE(TestEnv::readFile(dest), TestEnv::readFile(source));
    }

    // When historizing the old copy fails, the old copy stays and the new one is not put in its place.
    void failingBeforeReplaceKeepsTheOldCopy()
    {
        TestEnv env;
        const QString source = env.writeFile(u"a.txt"_s, "new");
        const QString dest = env.writeFile(u"dest/a.txt"_s, "old");
        QCOMPARE(
            errorOf([&] { copyToDestination(*env.ctx, source, dest, false, [] { throw QvError(8000, u"no"_s); }); }),
            8000);
        QCOMPARE(TestEnv::readFile(dest), "old"_ba);
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"a.txt"_s});
    }

    void lockDetection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("flock") << int(LockHolder::Flock);
        QTest::addRow("OFD lock") << int(LockHolder::OfdWrite);
        QTest::addRow("POSIX lock") << int(LockHolder::PosixWrite);
    }
    void lockDetection()
    {
        QFETCH(int, kind);
        TestEnv env;
        const QString source = env.writeFile(u"locked.db"_s, "data");
        QVERIFY(!isFileLocked(source));
        QVERIFY(!isFileLocked(env.path(u"missing"_s)));
        LockHolder holder(source, LockHolder::Kind(kind), 5000);
        QVERIFY(holder.locked());
        QVERIFY(isFileLocked(source));
    }

    void lockedSourceWithoutOpenFilesIsInUse()
    {
        TestEnv env;
        const QString source = env.writeFile(u"locked.db"_s, "data");
        const QString dest = env.path(u"copy.db"_s);
        LockHolder holder(source, LockHolder::Flock, 5000);
        QVERIFY(holder.locked());
        QString description;
        QCOMPARE(errorOf([&] { copyToDestination(*env.ctx, source, dest, false); }, &description), QvErr::FileInUse);
        QCOMPARE(description, u"File is already in use!"_s);
        QVERIFY(!QFile::exists(dest));
        QCOMPARE(entries(env.path()).filter(u".part"_s), QStringList());
        QCOMPARE(failureReason(*env.ctx, source, dest, description, QvErr::FileInUse),
                 u"Die Datei ist bereits offen. Bitte schliessen Sie offene Dokumente, die Sie sichern möchten."_s);
    }

    // Every ordinary way refuses the locked file; the tool waits for the writer and its copy takes the place.
    void lockedSourceWithOpenFilesGoesThroughTheTool()
    {
        TestEnv env;
        const QString source = env.writeFile(u"open.pst"_s, QByteArray(300000, 'p'));
        const QString dest = env.writeFile(u"dest/open.pst"_s, "old");
        LockHolder holder(source, LockHolder::OfdWrite, 500);
        QVERIFY(holder.locked());
        QVERIFY(copyToDestination(*env.ctx, source, dest, true));
        QCOMPARE(TestEnv::readFile(dest), QByteArray(300000, 'p'));
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"open.pst"_s});
    }

    // A writer that keeps its exclusive lock longer than the run's wait: the copy gives up after the wait and the
    // file counts as in use; the old copy stays and nothing is left beside it.
    void lockHeldLongerThanTheWaitIsInUse_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("flock") << int(LockHolder::Flock);
        QTest::addRow("OFD lock") << int(LockHolder::OfdWrite);
    }
    void lockHeldLongerThanTheWaitIsInUse()
    {
        QFETCH(int, kind);
        TestEnv env;
        const QString source = env.writeFile(u"open.pst"_s, QByteArray(300000, 'p'));
        const QString dest = env.writeFile(u"dest/open.db"_s, "old");
        LockHolder holder(source, LockHolder::Kind(kind), 600000);
        QVERIFY(holder.locked());
        env.ctx->run.lockWaitSeconds = 1;
        QString description;
        QCOMPARE(errorOf([&] { copyToDestination(*env.ctx, source, dest, true); }, &description), 32);
        QCOMPARE(failureReason(*env.ctx, source, dest, description, 32),
                 u"Die Datei wird bereits von einem anderen Prozess verwendet."_s);
        QCOMPARE(TestEnv::readFile(dest), "old"_ba);
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"open.db"_s});
    }

    // A run meets a file that another program keeps locked: it waits the setting's seconds, reports the file as in
    // use and ends; the other files are backed up.
    void runWithALockedFileEnds()
    {
        runfixture::Fixture f;
        f.addSourceItem();
        Registry& registry = f.ctx().registry;
        registry.setDwordValue(registry.settingsRoot(), RegKeys::Settings, u"LockWaitSeconds"_s, 1);
        LockHolder holder(f.src + u"a.txt"_s, LockHolder::Flock, 600000);
        QVERIFY(holder.locked());
        QCOMPARE(f.run(), 2);                     // files failed
        QCOMPARE(f.ctx().run.lockWaitSeconds, 1); // the setting was read for the run
        QCOMPARE(f.problems(),
                 QStringList{u"Konnte nicht kopiert werden:\r\n"_s + f.src +
                             u"a.txt\r\n\r\nDie Datei wird bereits von einem anderen Prozess verwendet."_s});
        QVERIFY(!QFile::exists(f.mirrored(u"a.txt"_s)));
        QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/b.txt"_s)), "Bravo!"_ba);
    }

    // A cancel ends the wait for a writer's lock at once, however long the wait would be.
    void cancelEndsTheWaitForALock()
    {
        TestEnv env;
        const QString source = env.writeFile(u"open.db"_s, QByteArray(300000, 'p'));
        const QString dest = env.writeFile(u"dest/open.db"_s, "old");
        LockHolder holder(source, LockHolder::Flock, 600000);
        QVERIFY(holder.locked());
        env.ctx->run.lockWaitSeconds = 3600;
        env.ctx->run.backupRunning = true;
        env.ui.queueAnswer(int(CancelCopyChoice::DeleteFile)); // the cancel dialog: abort this copy
        // The cancel comes once the tool waits (its part file exists).
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!entries(env.path(u"dest"_s)).filter(u".part"_s).isEmpty())
                env.ctx->run.cancelRequested = true;
        });
        poll.start(5);
        QCOMPARE(errorOf([&] { copyToDestination(*env.ctx, source, dest, true); }), QvErr::UserCancelled);
        QCOMPARE(env.ui.cancelCopyFiles, QStringList{dest});
        QCOMPARE(env.ui.unanswered, 0);
        QCOMPARE(TestEnv::readFile(dest), "old"_ba);
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"open.db"_s});
    }

    // A file item stored directly into a folder: a folder whose name differs only in case is another folder and
    // takes the copy; the source's own folder, however it is spelled, is refused and the source stays as it is.
    void directFileOntoItselfIsComparedAsTheFileSystemDoes_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("refused");
        QTest::addRow("folder in other case") << u"docs/"_s << false;
        QTest::addRow("the source's folder") << u"Docs/"_s << true;
        QTest::addRow("the source's folder, other spelling") << u".//Docs/./"_s << true;
        QTest::addRow("a link to the source's folder") << u"link/"_s << true;
    }
    void directFileOntoItselfIsComparedAsTheFileSystemDoes()
    {
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        runfixture::Fixture f;
        const QString source = f.env.writeFile(u"Docs/A.txt"_s, "source text");
        QDir().mkpath(f.env.path(u"docs"_s));
        QVERIFY(::symlink("Docs", QFile::encodeName(f.env.path(u"link"_s)).constData()) == 0);
        const QString to = f.env.path() + u'/' + destination;
        f.addItem(source, to, false, false, false);
        const int exitCode = f.run();
        if (!refused)
            QCOMPARE(exitCode, 0);
        const bool sameFilesMessage = !f.problems().filter(u"Zwei gleiche Pfade"_s).isEmpty();
        QCOMPARE(sameFilesMessage, refused);
        QCOMPARE(TestEnv::readFile(source), "source text"_ba);
        QCOMPARE(entries(f.env.path(u"Docs"_s)), QStringList{u"A.txt"_s});
        QCOMPARE(TestEnv::readFile(f.env.path(u"docs/A.txt"_s)), refused ? QByteArray() : "source text"_ba);
    }

    void fullDiskFailsWithoutFallbackAndKeepsTheOldCopy()
    {
        TestEnv env;
        SmallDisk disk(env.path(u"small"_s));
        if (disk.path().isEmpty())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString source = env.writeFile(u"two-mb.bin"_s, QByteArray(2 << 20, 'z'));
        const QString dest = disk.path() + u"/two-mb.bin"_s;
        QFile old(dest);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old copy") == 8);
        old.close();
        QString description;
        QCOMPARE(errorOf([&] { copyToDestination(*env.ctx, source, dest, true); }, &description), QvErr::DiskFull);
        QCOMPARE(description, u"112 - Datei konnte nicht kopiert werden."_s);
        QCOMPARE(TestEnv::readFile(dest), "old copy"_ba);
        QCOMPARE(entries(disk.path()), QStringList{u"two-mb.bin"_s});
        const double free = freeDiskSpace(disk.path());
        QVERIFY(free > 0 && free <= 1 << 20);
    }

    void freeSpaceOfAMissingPathFails()
    {
        QString description;
        QCOMPARE(errorOf([] { freeDiskSpace(u"/no/such/folder"_s); }, &description), 8098);
        QCOMPARE(description, u"Error in GetFreeDiskSpace"_s);
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("reason");
        const QString access =
            u"Auf die Datei kann nicht zugegriffen werden. Bitte schliessen Sie offene Dokumente, die Sie sichern möchten."_s;
        QTest::addRow("5") << u"a.txt"_s << 5 << access;
        QTest::addRow("70") << u"a.txt"_s << 70 << access;
        QTest::addRow("32") << u"a.txt"_s << 32 << u"Die Datei wird bereits von einem anderen Prozess verwendet."_s;
        QTest::addRow("33") << u"a.txt"_s << 33
                            << u"Die Datei ist durch ein anderer Benutzer oder eine andere Anwendung gesperrt."_s;
        const QString outlook =
            u"Bitte schliessen Sie Outlook, damit das Backup-Programm Outlook-Daten sichern kann!"_s;
        QTest::addRow("outlook.pst") << u"outlook.pst"_s << 32 << outlook;
        QTest::addRow("archive.pst") << u"archive.pst"_s << 5 << outlook;
        QTest::addRow("other pst") << u"Outlook.pst"_s << 32
                                   << u"Die Datei wird bereits von einem anderen Prozess verwendet."_s;
        // A file that changed at every copy is not held by anyone: no hint about closing programs.
        QTest::addRow("changed while copied")
            << u"outlook.pst"_s << SourceChangedWhileCopied << u"Die Datei wurde während des Kopierens verändert."_s;
        QTest::addRow("other number, readable source") << u"a.txt"_s << 8000 << u"Unbekannter Grund. (disk said no)"_s;
        QTest::addRow("other number, missing source")
            << u"missing.txt"_s << 8000 << u"Unbekannter Grund. (disk said no)"_s;
    }
    void reasons()
    {
        QFETCH(QString, sourceName);
        QFETCH(int, number);
        QFETCH(QString, reason);
        TestEnv env;
        env.writeFile(u"a.txt"_s, "x");
        env.writeFile(u"outlook.pst"_s, "x");
        env.writeFile(u"archive.pst"_s, "x");
        env.writeFile(u"Outlook.pst"_s, "x");
        QDir().mkpath(env.path(u"dest"_s));
        QCOMPARE(
            failureReason(*env.ctx, env.path(sourceName), env.path(u"dest/a.txt"_s), u"disk said\r\n no"_s, number),
            reason);
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList()); // the probe leaves nothing behind
    }

    void reasonForAnUnwritableDestination()
    {
        TestEnv env;
        const QString source = env.writeFile(u"a.txt"_s, "x");
        const QString dest = env.path(u"no-folder/a.txt"_s);
        // The system's reason is named: here the folder is missing.
        QCOMPARE(
            failureReason(*env.ctx, source, dest, u"x"_s, 5),
            u"Auf die Zieldatei (%1) kann nicht zugegriffen werden! Überprüfen Sie die Zugriffs-Berechtigungen oder die Hardware! (%2)"_s
                .arg(dest, QString::fromLocal8Bit(std::strerror(ENOENT))));
        // An existing copy keeps its content through the probe.
        const QString existing = env.writeFile(u"dest/a.txt"_s, "copy");
        failureReason(*env.ctx, source, existing, u"x"_s, 5);
        QCOMPARE(TestEnv::readFile(existing), "copy"_ba);
    }

    // A file whose rights keep this user out: the reason names the rights and their owner, not a program that
    // holds it open. Run as another user (nobody) when the test runs as root, who may read everything.
    void reasonForAFileThisUserMayNotRead()
    {
        TestEnv env;
        const QString source = env.writeFile(u"private/secret.txt"_s, "x");
        QVERIFY(QFile::setPermissions(source, QFile::WriteOwner));
        QVERIFY(::chmod(QFile::encodeName(env.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(env.path(u"private"_s)).constData(), 0755) == 0);
        QByteArray reason;
        if (::geteuid() != 0) {
            reason = failureReason(*env.ctx, source, env.path(u"copy.txt"_s), u"x"_s, 5).toUtf8();
        } else {
            int pipeFds[2];
            QVERIFY(::pipe(pipeFds) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(pipeFds[0]);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(3);
                const QByteArray text =
                    failureReason(*env.ctx, source, u"/tmp/qv-probe-only.txt"_s, u"x"_s, 5).toUtf8();
                ::_exit(::write(pipeFds[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 4);
            }
            ::close(pipeFds[1]);
            char buffer[2048];
            ssize_t got = 0;
            while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
                reason.append(buffer, got);
            ::close(pipeFds[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        QVERIFY2(reason.startsWith("Keine Berechtigung zum Lesen der Datei ("), reason.constData());
        QVERIFY2(reason.contains(" --w-------)"), reason.constData());
        QVERIFY(!reason.contains("Dokumente"));
    }

    // The probe after a failed copy never creates a file, nor reaches anything through a link planted in the
    // destination's place.
    void reasonProbeCreatesNothing()
    {
        TestEnv env;
        const QString source = env.writeFile(u"a.txt"_s, "x");
        QDir().mkpath(env.path(u"dest"_s));
        QDir().mkpath(env.path(u"elsewhere"_s));
        const QString planted = env.path(u"dest/a.txt"_s);
        const QString target = env.path(u"elsewhere/nologin"_s);
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(planted).constData()) == 0);
        // The folder takes new files: the reason stays the one of the error.
        QCOMPARE(failureReason(*env.ctx, source, planted, u"x"_s, 32),
                 u"Die Datei wird bereits von einem anderen Prozess verwendet."_s);
        QVERIFY(!QFile::exists(target));
        QVERIFY(QFileInfo(planted).isSymLink());
        failureReason(*env.ctx, source, env.path(u"dest/new.txt"_s), u"x"_s, 5);
        QCOMPARE(QDir(env.path(u"dest"_s)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{u"a.txt"_s});
    }
};

QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_filecopy.moc"
