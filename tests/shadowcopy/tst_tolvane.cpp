#include "LockHolder.h"
#include "Tolvane.h"
#include "engine/RunLeftovers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

// The shadow-copy library and the tool built on it.
class TestTolvane : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write fixture");
        return file.fileName();
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The part files in the test's folder.
    QStringList partFiles() const
    {
        return QDir(dir.path()).entryList({u".qvb-*"_s}, QDir::Files | QDir::Hidden | QDir::System);
    }
    static int call(const QString& from, const QString& to, int failIfExists, int lockWaitSeconds = 10)
    {
        return Tolvane(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), failIfExists,
                       lockWaitSeconds);
    }

private slots:
    void copiesContentAndModificationTime()
    {
        QByteArray content(3 << 20, 'x');
        content[12345] = 'y';
        const QString source = write(u"a.pst"_s, content);
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        QFile(source).setFileTime(old, QFileDevice::FileModificationTime);
        const QString dest = dir.filePath(u"copy"_s);
        QCOMPARE(call(source, dest, 0), 1);
        QCOMPARE(read(dest), content);
        QCOMPARE(QFileInfo(dest).lastModified(), QFileInfo(source).lastModified());
        // Overwrites an existing destination unless told otherwise.
        write(u"copy"_s, "older and longer content than this");
        QCOMPARE(call(write(u"b"_s, "new"), dest, 0), 1);
        QCOMPARE(read(dest), "new"_ba);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("destExists");
        QTest::addRow("existing destination with failIfExists") << u"src"_s << true;
        QTest::addRow("missing source") << u"missing"_s << false;
        QTest::addRow("a folder as source") << u"folder"_s << false;
        QTest::addRow("destination folder missing") << u"src"_s << false;
    }
    void failures()
    {
        QFETCH(QString, source);
        QFETCH(bool, destExists);
        write(u"src"_s, "source");
        QDir(dir.path()).mkpath(u"folder"_s);
        const QString dest = destExists ? write(u"dest"_s, "keep me") : dir.filePath(u"nofolder/dest"_s);
        QCOMPARE(call(dir.filePath(source), dest, 1), 0);
        if (destExists)
            QCOMPARE(read(dest), "keep me"_ba);
        else
            QVERIFY(!QFile::exists(dest));
    }

    // A file a writer holds locked is copied once the writer lets go, never in the middle of its write.
    void waitsForTheWritersLock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("flock") << int(LockHolder::Flock);
        QTest::addRow("OFD lock") << int(LockHolder::OfdWrite);
        QTest::addRow("POSIX lock") << int(LockHolder::PosixWrite);
    }
    void waitsForTheWritersLock()
    {
        QFETCH(int, kind);
        const QString source = write(u"locked"_s, QByteArray(100000, 'L'));
        LockHolder holder(source, LockHolder::Kind(kind), 400);
        QVERIFY(holder.locked());
        QElapsedTimer timer;
        timer.start();
        const QString dest = dir.filePath(u"locked-copy"_s);
        QCOMPARE(call(source, dest, 0), 1);
        QVERIFY2(timer.elapsed() >= 300, "the copy did not wait for the lock");
        QCOMPARE(read(dest), QByteArray(100000, 'L'));
    }

    // A writer that keeps its lock longer than the wait: the copy gives up, and leaves no destination.
    void givesUpWhenTheLockOutlastsTheWait_data() { waitsForTheWritersLock_data(); }
    void givesUpWhenTheLockOutlastsTheWait()
    {
        QFETCH(int, kind);
        const QString source = write(u"held"_s, QByteArray(100000, 'H'));
        LockHolder holder(source, LockHolder::Kind(kind), 600000);
        QVERIFY(holder.locked());
        const QString dest = dir.filePath(u"held-copy"_s);
        QCOMPARE(call(source, dest, 0, 1), 0);
        QVERIFY(!QFile::exists(dest));
        // The tool takes the wait from its third argument.
        const QString tool = QStringLiteral(QV_BINARY_DIR) + u"/libexec/qvsafe/vsscopy"_s;
        QCOMPARE(QProcess::execute(tool, {source, dest, u"0"_s}), 1);
        QVERIFY(!QFile::exists(dest));
    }

    // A copy that fails leaves the destination that was there as it was, and nothing beside it: through the
    // library, the tool, and a tool killed in the middle (a cancel), whose part file is known as a left-over.
    void failedCopyKeepsTheExistingDestination_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("library, the lock outlasts the wait") << u"library"_s;
        QTest::addRow("tool, the lock outlasts the wait") << u"tool"_s;
        QTest::addRow("tool killed while waiting") << u"killed"_s;
    }
    void failedCopyKeepsTheExistingDestination()
    {
        QFETCH(QString, how);
        const QString source = write(u"busy.pst"_s, QByteArray(200000, 'N'));
        const QString dest = write(u"busy-copy.pst"_s, "the copy of the last backup");
        LockHolder holder(source, LockHolder::OfdWrite, 600000);
        QVERIFY(holder.locked());
        const QString tool = QStringLiteral(QV_BINARY_DIR) + u"/libexec/qvsafe/vsscopy"_s;
        if (how == u"library"_s) {
            QCOMPARE(call(source, dest, 0, 0), 0);
        } else if (how == u"tool"_s) {
            QCOMPARE(QProcess::execute(tool, {source, dest, u"0"_s}), 1);
        } else {
            QProcess process;
            process.start(tool, {source, dest, u"600"_s});
            QVERIFY(process.waitForStarted());
            QTRY_COMPARE(partFiles().size(), 1); // waiting for the lock, beside the destination
            RunLeftovers::remove(dir.path());    // a cleaner leaves the part file of a living copy alone
            QCOMPARE(partFiles().size(), 1);
            QVERIFY(RunLeftovers::isLeftoverName(QFile::encodeName(partFiles().first())));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished());
            RunLeftovers::remove(dir.path()); // the next run in the folder
        }
        QCOMPARE(read(dest), "the copy of the last backup"_ba);
        QCOMPARE(partFiles(), QStringList());
    }

    void toolCopiesAndReportsByExitCode()
    {
        const QString tool = QStringLiteral(QV_BINARY_DIR) + u"/libexec/qvsafe/vsscopy"_s;
        const QString source = write(u"tool-src"_s, "tool content");
        const QString target = dir.filePath(u"tool-dest_new(1)"_s);
        QCOMPARE(QProcess::execute(tool, {source, target}), 0);
        QCOMPARE(read(target), "tool content"_ba);
        QCOMPARE(QProcess::execute(tool, {dir.filePath(u"missing"_s), dir.filePath(u"t2"_s)}), 1);
        QVERIFY(!QFile::exists(dir.filePath(u"t2"_s)));
        QCOMPARE(QProcess::execute(tool, {source}), 2);
        QCOMPARE(QProcess::execute(tool, {source, target, u"-1"_s}), 2);
        QCOMPARE(QProcess::execute(tool, {source, target, u"ten"_s}), 2);
    }
};

QTEST_GUILESS_MAIN(TestTolvane)
#include "tst_tolvane.moc"
