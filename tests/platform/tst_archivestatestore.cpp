// The archive bits kept in the user's store, off the sources: what sets a bit again, read-only sources, gone
// files, two runs at once, and a store that cannot be used (never read as "archived").

#include "MountedTmpfs.h"
#include "platform/ArchiveStateStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr uid_t Nobody = 65534;

QString writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

struct stat statusOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The file's change time and whether it has extended attributes: what a write to it would move.
std::pair<qint64, qint64> traceOf(const QString& path)
{
    const struct stat st = statusOf(path);
    char names[256];
    const ssize_t listed = ::listxattr(QFile::encodeName(path).constData(), names, sizeof names);
    return {qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, listed};
}

void putBackModified(const QString& path, const struct stat& before)
{
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// The store's entries, read by SQLite directly; -1 when it cannot be read.
int entryCount(const QString& storePath)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM archived", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

QString integrityOf(const QString& storePath)
{
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

enum class Change { None, Appended, RewrittenTimePutBack, Recreated, ChangedWhileCopied, Renamed };
enum class Sabotage { Garbage, FolderIsALink, FileIsALink, FolderOfAnotherUser };
} // namespace
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Sabotage)

class TestArchiveStateStore : public QObject {
    Q_OBJECT

private slots:
    // A file's bit is set until it is cleared, and set again by any change to the file, whatever its
    // modification time says. Reading and clearing leave the file as it was; another store on the same folder
    // (another job's run) sees the same bits.
    void bitFollowsTheFile_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("setAfterwards");
        QTest::addRow("untouched") << Change::None << false;
        QTest::addRow("appended") << Change::Appended << true;
        QTest::addRow("rewritten, same size, time put back") << Change::RewrittenTimePutBack << true;
        QTest::addRow("deleted and made anew alike") << Change::Recreated << true;
        QTest::addRow("changed after the copy read it") << Change::ChangedWhileCopied << true;
        QTest::addRow("renamed") << Change::Renamed << true;
    }
    void bitFollowsTheFile()
    {
        QFETCH(Change, change);
        QFETCH(bool, setAfterwards);
        QTemporaryDir dir;
        const QString data = dir.path() + u"/data/"_s;
        QString file = writeFile(dir.path() + u"/src/Bericht.txt"_s, "version 1");
        const struct stat copied = statusOf(file);
        {
            ArchiveStateStore store(data);
            QVERIFY(store.isOpen());
            QVERIFY(store.isSet(file));
            const auto before = traceOf(file);
            if (change == Change::ChangedWhileCopied)
                writeFile(file, "version 2");
            store.clear(file, copied);
            if (change != Change::ChangedWhileCopied) {
                QVERIFY(!store.isSet(file)); // before it is written to the store
                QCOMPARE(traceOf(file), before);
                QCOMPARE(before.second, ssize_t(0));
            }
            QCOMPARE(store.takeProblem(), std::nullopt);
        }
        QCOMPARE(modeOf(data + u"ArchiveState"_s), mode_t(0700));
        QCOMPARE(modeOf(data + u"ArchiveState/archive-state.sqlite"_s), mode_t(0600));
        switch (change) {
        case Change::None:
        case Change::ChangedWhileCopied:
            break;
        case Change::Appended:
            writeFile(file, "version 1 and more");
            break;
        case Change::RewrittenTimePutBack:
            writeFile(file, "version 2");
            putBackModified(file, copied);
            QCOMPARE(statusOf(file).st_mtim.tv_nsec, copied.st_mtim.tv_nsec);
            break;
        case Change::Recreated:
            QVERIFY(QFile::remove(file));
            writeFile(file, "version 1");
            putBackModified(file, copied);
            break;
        case Change::Renamed:
            QVERIFY(QFile::rename(file, dir.path() + u"/src/Bericht-alt.txt"_s));
            file = dir.path() + u"/src/Bericht-alt.txt"_s;
            break;
        }
        ArchiveStateStore other(data);
        QCOMPARE(other.isSet(file), setAfterwards);
        QVERIFY(other.isSet(dir.path() + u"/src/missing.txt"_s));
    }

    // A source on a read-only file system keeps its bits like any other.
    void readOnlySource()
    {
        QTemporaryDir dir;
        MountedTmpfs medium(dir.path() + u"/medium"_s, u"size=1m"_s);
        if (!medium.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString file = writeFile(medium.path() + u"/Foto.jpg"_s, "jpeg");
        QVERIFY(::mount(nullptr, QFile::encodeName(medium.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0);
        const auto before = traceOf(file);
        {
            ArchiveStateStore store(dir.path() + u"/data"_s);
            QVERIFY(store.isSet(file));
            store.clear(file);
        }
        ArchiveStateStore store(dir.path() + u"/data"_s);
        QVERIFY(!store.isSet(file));
        QCOMPARE(traceOf(file), before);
        QCOMPARE(store.takeProblem(), std::nullopt);
    }

    // The walk of a folder drops the entries of its files that are gone; those of files it found, and of other
    // folders, stay.
    void goneFilesAreForgotten()
    {
        QTemporaryDir dir;
        const QString data = dir.path() + u"/data/"_s;
        const QString folder = dir.path() + u"/src/"_s;
        const QStringList names = {u"a.txt"_s, u"b.txt"_s, u"Grüße.txt"_s, u"sub/c.txt"_s};
        {
            ArchiveStateStore store(data);
            for (const QString& name : names)
                store.clear(writeFile(folder + name, name.toUtf8()));
        }
        const QString storePath = data + u"ArchiveState/archive-state.sqlite"_s;
        QCOMPARE(entryCount(storePath), 4);
        QVERIFY(QFile::remove(folder + u"b.txt"_s));
        {
            ArchiveStateStore store(data);
            store.forgetGone(folder, {"a.txt", QFile::encodeName(u"Grüße.txt"_s)});
            QVERIFY(!store.isSet(folder + u"a.txt"_s));
        }
        QCOMPARE(entryCount(storePath), 3);
        ArchiveStateStore store(data);
        for (const QString& kept : {u"a.txt"_s, u"Grüße.txt"_s, u"sub/c.txt"_s})
            QVERIFY2(!store.isSet(folder + kept), qPrintable(kept));
    }

    // Two runs (two processes) clear bits at once, each in several transactions: the store stays whole and
    // holds both.
    void twoRunsAtOnce()
    {
        QTemporaryDir dir;
        const QString data = dir.path() + u"/data/"_s;
        constexpr int FilesPerRun = ArchiveStateStore::BatchSize * 3 / 2;
        QStringList files[2];
        for (int run = 0; run < 2; ++run)
            for (int i = 0; i < FilesPerRun; ++i)
                files[run] << writeFile(dir.path() + u"/src%1/f%2"_s.arg(run).arg(i), QByteArray::number(i));
        ArchiveStateStore(data).isSet(files[0].first()); // made before the runs start, as by an earlier run
        pid_t children[2];
        for (int run = 0; run < 2; ++run) {
            children[run] = ::fork();
            QVERIFY(children[run] >= 0);
            if (children[run] == 0) {
                bool ok;
                {
                    ArchiveStateStore store(data);
                    for (const QString& file : std::as_const(files[run]))
                        store.clear(file);
                    ok = store.flush() && !store.takeProblem();
                }
                ::_exit(ok ? 0 : 1);
            }
        }
        for (const pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QString storePath = data + u"ArchiveState/archive-state.sqlite"_s;
        QCOMPARE(integrityOf(storePath), u"ok"_s);
        QCOMPARE(entryCount(storePath), 2 * FilesPerRun);
        ArchiveStateStore store(data);
        for (const QStringList& run : files)
            for (const QString& file : run)
                QVERIFY2(!store.isSet(file), qPrintable(file));
    }

    // A store that cannot be used, or one reached through a link or a folder that someone else put there,
    // never makes a file look archived: its bits read set and the problem is told once. A damaged store is put
    // aside, and the next run starts a new one.
    void storeThatCannotBeUsedReadsSet_data()
    {
        QTest::addColumn<Sabotage>("sabotage");
        QTest::addRow("damaged") << Sabotage::Garbage;
        QTest::addRow("folder replaced by a link") << Sabotage::FolderIsALink;
        QTest::addRow("file replaced by a link") << Sabotage::FileIsALink;
        QTest::addRow("folder of another user") << Sabotage::FolderOfAnotherUser;
    }
    void storeThatCannotBeUsedReadsSet()
    {
        QFETCH(Sabotage, sabotage);
        QTemporaryDir dir;
        const QString data = dir.path() + u"/data/"_s;
        const QString folder = data + u"ArchiveState"_s;
        const QString storePath = folder + u"/archive-state.sqlite"_s;
        const QString elsewhere = dir.path() + u"/elsewhere"_s;
        const QString file = writeFile(dir.path() + u"/src/a.txt"_s, "a");
        ArchiveStateStore(data).clear(file);
        switch (sabotage) {
        case Sabotage::Garbage:
            writeFile(storePath, QByteArray(8192, 'x'));
            break;
        case Sabotage::FolderIsALink:
            QVERIFY(QDir().rename(folder, elsewhere));
            QVERIFY(QFile::link(elsewhere, folder));
            break;
        case Sabotage::FileIsALink:
            QVERIFY(QFile::rename(storePath, elsewhere));
            QVERIFY(QFile::link(elsewhere, storePath));
            break;
        case Sabotage::FolderOfAnotherUser:
            if (::geteuid() != 0)
                QSKIP("giving the folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0);
            break;
        }
        {
            ArchiveStateStore store(data);
            QVERIFY(store.isSet(file));
            store.clear(file);
            if (sabotage != Sabotage::Garbage)
                QVERIFY(store.isSet(file));
            QVERIFY(store.takeProblem().has_value());
            QCOMPARE(store.takeProblem(), std::nullopt); // told once
        }
        if (sabotage == Sabotage::Garbage) {
            QVERIFY(QFile::exists(storePath + u".damaged"_s));
            ArchiveStateStore next(data);
            QVERIFY(!next.isSet(file)); // the clear after the new start is kept
            QCOMPARE(next.takeProblem(), std::nullopt);
        }
    }

    // A store on a full disk: what it holds still counts, a bit that cannot be written stays set, and that is
    // told once.
    void fullDiskKeepsBitsSet()
    {
        QTemporaryDir dir;
        MountedTmpfs disk(dir.path() + u"/disk"_s, u"size=512k"_s);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        const QString kept = writeFile(dir.path() + u"/src/kept.txt"_s, "kept");
        QStringList files;
        for (int i = 0; i < 300; ++i)
            files << writeFile(dir.path() + u"/src/new%1-"_s.arg(i) + QString(200, u'x'), "n");
        const QString filler = disk.path() + u"/filler"_s;
        {
            ArchiveStateStore store(disk.path() + u"/data"_s);
            store.clear(kept);
            QVERIFY(store.flush());
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
            fill.close();
            for (const QString& file : std::as_const(files))
                store.clear(file);
            QVERIFY(!store.flush());
            QVERIFY(store.takeProblem().has_value());
            QVERIFY(!store.isSet(kept));
        }
        QVERIFY(QFile::remove(filler));
        ArchiveStateStore store(disk.path() + u"/data"_s);
        QVERIFY(!store.isSet(kept));
        for (const QString& file : std::as_const(files))
            QVERIFY2(store.isSet(file), qPrintable(file));
    }
};

QTEST_GUILESS_MAIN(TestArchiveStateStore)
#include "tst_archivestatestore.moc"
