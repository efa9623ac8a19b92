/*
 * Tests the backup of a single file through BackupFile. Each test sets the source path,
 * destination and flags, calls backUp with a context from TestEnv, and checks the destination
 * folder, the source's archive state and whether registered temporary files are gone. Both cancel
 * tests stop a long copy or a packing through the context's cancel flag, with a queued answer to
 * the cancel question. Afterwards only the old copy may remain, unchanged and not historized. The
 * static helpers deleteReadOnly and deleteTempFile are tested on their own, including on a planted
 * link.
 */
#include "ErrorOf.h"
#include "TestEnv.h"
#include "engine/ArchiveState.h"
#include "engine/BackupFile.h"
#include "engine/HistorizedVersions.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
QStringList entries(const QString& folder)
{
    // Names of the files directly in the folder, hidden ones included, sorted by name; counting
    // them shows whether a version appeared beside the copy.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void setModified(const QString& path, qint64 seconds)
{
    // Unlike the helper in the retention test this one follows links (flags 0); it sets both times
    // to the given whole second.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// The source's change time (ns): what a write to it would move.
qint64 changeTimeOf(const QString& path)
{
    // The change time moves on any write to the file or its attributes, so the same value before
    // and after shows the source was left alone.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Seconds and nanoseconds are folded into one count: 1710513005 s and 5 ns give
    // 1710513005000000005, well within qint64.
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

int backUpError(BackupFile& file, AppContext& ctx)
{
    // errorOf reports the error that the backUp call ends with, for comparison against QvErr
    // values.
    return errorOf([&] { file.backUp(ctx, false); });
}
} // namespace

// One file backed up: the copy, historizing the old copy only when the new one is complete, the archive
// bit and the temporary files.
class TestBackupFile : public QObject {
    Q_OBJECT

private slots:
    // The bit is cleared in the user's store once the copy is in place, plain or packed; the source stays as it
    // was.
    void copyClearsTheArchiveBit_data()
    {
        QTest::addColumn<bool>("keepArchiveBit");
        QTest::addColumn<bool>("zipped");
        QTest::addRow("cleared") << false << false;
        QTest::addRow("kept (ANZ)") << true << false;
        QTest::addRow("zipped, cleared") << false << true;
    }
    void copyClearsTheArchiveBit()
    {
        QFETCH(bool, keepArchiveBit);
        QFETCH(bool, zipped);
        TestEnv env;
        // With keepArchiveBit set, the source's bit must still be set afterwards.
        env.ctx->run.keepArchiveBit = keepArchiveBit;
        BackupFile file;
        file.setSourcePath(env.writeFile(u"src/report.txt"_s, "content"));
        QCOMPARE(file.fileName(), u"report.txt"_s);
        QDir().mkpath(env.path(u"dest"_s));
        file.destPath = env.path(zipped ? u"dest/report.txt.zip"_s : u"dest/report.txt"_s);
        file.zipped = zipped;
        // A registered temporary file must be deleted by backUp, and the list of them left empty.
        const QString temp = env.writeFile(u"tmp/qvbABC"_s, "temp");
        file.addTempFile(temp);
        const qint64 changed = changeTimeOf(file.sourcePath());
        QCOMPARE(file.backUp(*env.ctx, false), false);
        // Only a plain copy can be compared byte for byte; a packed one is only checked to exist.
        if (!zipped)
            QCOMPARE(TestEnv::readFile(file.destPath), "content"_ba);
        QVERIFY(QFile::exists(file.destPath));
        QCOMPARE(ArchiveState::isSet(*env.ctx, file.sourcePath()), keepArchiveBit);
        QCOMPARE(changeTimeOf(file.sourcePath()), changed);
        QVERIFY(!QFile::exists(temp));
        QCOMPARE(file.tempFilesText(), QString());
    }

    void historizesAChangedCopy_data()
    {
        QTest::addColumn<bool>("versioned");
        QTest::addColumn<QStringList>("alwaysHistorized");
        QTest::addColumn<qint64>("copyTime");
        QTest::addColumn<bool>("historized");
        // The source's modification time in seconds; each row's copy is either one day (86400 s)
        // older or has the same time.
        const qint64 source = 1710513005;
        QTest::addRow("versioned, changed") << true << QStringList() << source - 86400 << true;
        // An equal time counts as current, so the copy is overwritten without a version, even
        // though its content differs.
        QTest::addRow("versioned, current") << true << QStringList() << source << false;
        QTest::addRow("not versioned") << false << QStringList() << source - 86400 << false;
        // A pattern that matches the file's name historizes it even without versionedCopy; a
        // pattern for another type does not.
        QTest::addRow("always-historized type") << false << QStringList{u"*.txt"_s} << source - 86400 << true;
        QTest::addRow("other always-historized type") << false << QStringList{u"*.doc"_s} << source - 86400 << false;
    }
    void historizesAChangedCopy()
    {
        QFETCH(bool, versioned);
        QFETCH(QStringList, alwaysHistorized);
        QFETCH(qint64, copyTime);
        QFETCH(bool, historized);
        TestEnv env;
        env.ctx->run.alwaysHistorizedTypes = alwaysHistorized;
        BackupFile file;
        file.setSourcePath(env.writeFile(u"src/report.txt"_s, "new"));
        setModified(file.sourcePath(), 1710513005);
        file.destPath = env.writeFile(u"dest/report.txt"_s, "old");
        setModified(file.destPath, copyTime);
        file.versionedCopy = versioned;
        file.backUp(*env.ctx, false);
        // In every row the destination ends up with the new content.
        QCOMPARE(TestEnv::readFile(file.destPath), "new"_ba);
        const QStringList files = entries(env.path(u"dest"_s));
        QCOMPARE(files.size(), historized ? 2 : 1);
        if (historized) {
            // The version is whichever of the two names is not the copy's own.
            const QString version = files.first() == u"report.txt"_s ? files.last() : files.first();
            QVERIFY2(isHistorizedCopyName(env.path(u"dest/"_s + version)), qPrintable(version));
            QCOMPARE(TestEnv::readFile(env.path(u"dest/"_s + version)), "old"_ba);
        }
    }

    // A cancel during the copy of a versioned file: the old copy is neither historized nor damaged.
    void cancelKeepsTheOldCopyInPlace()
    {
        TestEnv env;
        // The answer is queued before backUp asks, so the question is answered without anyone at
        // the screen.
        env.ui.queueAnswer(int(CancelCopyChoice::DeleteFile)); // the question the cancel asks
        BackupFile file;
        const QString source = env.path(u"big.bin"_s);
        {
            // Allocated, not sparse: the copy has all of it to write.
            QFile big(source);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // Reserves 128 MiB (128 << 20 = 134217728 bytes) on disk.
            QCOMPARE(::posix_fallocate(big.handle(), 0, qint64(128) << 20), 0);
        }
        file.setSourcePath(source);
        file.destPath = env.writeFile(u"dest/big.bin"_s, "old");
        // An old time, so the copy would be historized if the copy finished.
        setModified(file.destPath, 1000000000);
        file.versionedCopy = true;
        env.ctx->run.backupRunning = true;
        // A zero-delay timer fires only from the event loop, so the cancel arrives once backUp
        // lets events run during the copy.
        QTimer::singleShot(0, [&] { env.ctx->run.cancelRequested = true; });
        QCOMPARE(backUpError(file, *env.ctx), QvErr::UserCancelled);
        // No version and no partial file lie beside the old copy, and its content is unchanged.
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"big.bin"_s});
        QCOMPARE(TestEnv::readFile(file.destPath), "old"_ba);
        // The bit stays set because the copy never completed.
        QVERIFY(ArchiveState::isSet(*env.ctx, source));
    }

    // A cancel while the archive is written stops the packing: the old archive stays as it was, and neither the
    // partial archive nor a temporary file is left in the folder.
    void cancelStopsAPackedCopy()
    {
        TestEnv env;
        // 24 MiB (24 << 20 bytes), each byte computed from its index.
        QByteArray content(24 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char((i * 7919) ^ (i >> 11));
        BackupFile file;
        file.setSourcePath(env.writeFile(u"src/big.bin"_s, content));
        file.destPath = env.writeFile(u"dest/big.bin.zip"_s, "the previous archive");
        setModified(file.destPath, 1000000000);
        file.zipped = true;
        file.versionedCopy = true;
        env.ctx->run.backupRunning = true;
        env.ui.queueAnswer(int(CancelCopyChoice::DeleteFile)); // the cancel dialog: abort this copy
        // The cancel comes once the archive is being written (its percentage is shown).
        QTimer poll;
        // Checked every millisecond: the cancel is set only once a shown file text contains "%",
        // that is, once the packing shows its progress.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!env.ui.fileTexts.filter(u"%"_s).isEmpty())
                env.ctx->run.cancelRequested = true;
        });
        poll.start(1);
        QCOMPARE(backUpError(file, *env.ctx), QvErr::UserCancelled);
        // The cancel question names the archive being written, and the one queued answer has been
        // used up.
        QCOMPARE(env.ui.cancelCopyFiles, QStringList{file.destPath});
        QCOMPARE(env.ui.unanswered, 0);
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList{u"big.bin.zip"_s});
        QCOMPARE(TestEnv::readFile(file.destPath), "the previous archive"_ba);
        QVERIFY(ArchiveState::isSet(*env.ctx, file.sourcePath()));
    }

    void errorsKeepTheArchiveBitAndDeleteTempFiles()
    {
        TestEnv env;
        BackupFile file;
        file.setSourcePath(env.path(u"missing.txt"_s));
        file.destPath = env.path(u"dest/missing.txt"_s);
        QDir().mkpath(env.path(u"dest"_s));
        const QString temp = env.writeFile(u"qvbTEMP"_s, "t");
        // A read-only temporary file must still be deleted.
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0444) == 0);
        file.addTempFile(temp);
        // A missing source ends the call with NotFound and leaves the destination folder empty.
        QCOMPARE(backUpError(file, *env.ctx), QvErr::NotFound);
        QVERIFY(!QFile::exists(temp));
        QCOMPARE(entries(env.path(u"dest"_s)), QStringList());
    }

    void tempFileHelpers()
    {
        TestEnv env;
        const QString readOnly = env.writeFile(u"ro.txt"_s, "x");
        QVERIFY(::chmod(QFile::encodeName(readOnly).constData(), 0444) == 0);
        // On a read-only file, deleteReadOnly leaves the file in place and makes it writable, with
        // mode 0644 afterwards.
        BackupFile::deleteReadOnly(readOnly);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(readOnly).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));
        // An empty path and a missing file are both accepted and change nothing.
        BackupFile::deleteTempFile(QString()); // nothing to do
        BackupFile::deleteTempFile(env.path(u"missing"_s));
        BackupFile::deleteTempFile(readOnly);
        QVERIFY(!QFile::exists(readOnly));
    }

    // A link planted where a copy is expected: making the "copy" writable leaves the link's target as it is.
    void makingWritableNeverFollowsALink()
    {
        TestEnv env;
        const QString target = env.writeFile(u"elsewhere/shadow"_s, "x");
        const QByteArray targetName = QFile::encodeName(target);
        QVERIFY(::chmod(targetName.constData(), 0400) == 0);
        const QString planted = env.path(u"dest/report.txt.zip"_s);
        QDir().mkpath(env.path(u"dest"_s));
        // The link carries the zipped copy's name and points at a file with mode 0400.
        QVERIFY(::symlink(targetName.constData(), QFile::encodeName(planted).constData()) == 0);
        BackupFile::deleteReadOnly(planted);
        struct stat st {};
        QVERIFY(::stat(targetName.constData(), &st) == 0);
        // stat follows the link, so this reads the target's mode, which must still be 0400.
        QCOMPARE(st.st_mode & 0777, mode_t(0400));
    }
};

// A main without a GUI whose application object supplies the event loop that the cancel timers
// need.
QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
