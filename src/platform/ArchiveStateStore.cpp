/*
 * Records which files were backed up, in a SQLite table keyed by volume and inode. Each row holds
 * the file's size, its modification and change times in nanoseconds, its folder's inode and its
 * name. clear() queues entries in m_pending, and flush() writes them in one transaction: when
 * BatchSize are waiting, after forgetGone, and on destruction. Lookups check m_pending before the
 * table, so unwritten changes count. Without a database every file reads as set and clearing does
 * nothing. The first problem is kept for takeProblem().
 */
#include "platform/ArchiveStateStore.h"

#include "platform/ConfinedFolder.h"
#include "platform/Descriptor.h"
#include "util/QvError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Another connection's lock is waited on for up to 10 seconds before a statement gives
// SQLITE_BUSY.
constexpr int BusyTimeoutMs = 10000;
// The pending entries a store that cannot be written keeps for a later try; beyond that they are dropped (their
// files are copied again).
constexpr qsizetype MaxPending = 10 * ArchiveStateStore::BatchSize;

// INSERT OR REPLACE removes rows that clash on either the primary key or the name index. So a file
// replaced under the same name, with a new inode, drops the old file's row.
constexpr char Schema[] = "PRAGMA journal_mode=WAL;"
                          "PRAGMA synchronous=NORMAL;"
                          "CREATE TABLE IF NOT EXISTS archived("
                          " volume BLOB NOT NULL, inode INTEGER NOT NULL,"
                          " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL,"
                          " folder INTEGER NOT NULL, name BLOB NOT NULL,"
                          " PRIMARY KEY (volume, inode)) WITHOUT ROWID;"
                          "CREATE UNIQUE INDEX IF NOT EXISTS archived_by_name ON archived(volume, folder, name);";

// Example: 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Keeps the trailing slash: "/a/b/c.txt" gives "/a/b/". A path without a slash gives "", since
// lastIndexOf answers -1.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

bool statusOf(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

void bindBlob(sqlite3_stmt* statement, int index, const QByteArray& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may go away before the statement
    // runs.
    sqlite3_bind_blob(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// Runs a statement that gives no rows to the end; answers the SQLite result (SQLITE_DONE when it went through).
int runToEnd(sqlite3_stmt* statement)
{
    const int result = sqlite3_step(statement);
    // The result is taken first; reset and cleared bindings let the prepared statement be reused
    // for the next change.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result;
}

// Makes the store's folder in parent (0700) and the empty store file in it (0600), never through a link; both
// must be the running user's. Answers the folder's descriptor; throws QvError.
OwnedDescriptor makePrivateFolder(const ConfinedFolder& parent)
{
    const int parentFd = parent.descriptor();
    // An existing entry is accepted here. The openat below, with O_DIRECTORY and O_NOFOLLOW,
    // refuses one that is a link or no folder.
    if (::mkdirat(parentFd, ArchiveStateStore::FolderName, 0700) != 0 && errno != EEXIST)
        throw QvError(QvErr::FailedStep, errnoText(errno));
    OwnedDescriptor folder(
        ::openat(parentFd, ArchiveStateStore::FolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0)
        throw QvError(QvErr::FailedStep, errnoText(errno));
    if (st.st_uid != ::geteuid())
        throw QvError(QvErr::FailedStep, u"The folder belongs to another user"_s);
    // Group and other rights are removed from an existing folder that has any.
    if ((st.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
        throw QvError(QvErr::FailedStep, errnoText(errno));
    return folder;
}

void makeStoreFile(int folder)
{
    // O_CREAT without O_EXCL also opens an existing store, and O_NONBLOCK keeps a FIFO in its
    // place from blocking. The descriptor closes on return; it only makes sure the file exists
    // with the right owner and rights before SQLite opens it by path.
    const OwnedDescriptor file(::openat(folder, ArchiveStateStore::FileName,
                                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        throw QvError(QvErr::FailedStep, errnoText(errno));
    // A hard link to another file would have the run write into that file.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
        throw QvError(QvErr::FailedStep, u"The store is not a file of the user's own"_s);
    if ((st.st_mode & 077) != 0 && ::fchmod(file.get(), 0600) != 0)
        throw QvError(QvErr::FailedStep, errnoText(errno));
}

// Puts a damaged store aside, with its journal files, so that a new one can be made.
void putAsideDamaged(int folder)
{
    // Failures are ignored. Renaming replaces an earlier .damaged file, and removing the -wal and
    // -shm files keeps the new store from picking up the old journal.
    const QByteArray name = ArchiveStateStore::FileName;
    ::renameat(folder, name.constData(), folder, QByteArray(name + ".damaged").constData());
    ::unlinkat(folder, QByteArray(name + "-wal").constData(), 0);
    ::unlinkat(folder, QByteArray(name + "-shm").constData(), 0);
}

bool isDamage(int result)
{
    // Only these two results count as a damaged file. Any other failure leaves the store file
    // where it is.
    return result == SQLITE_CORRUPT || result == SQLITE_NOTADB;
}
} // namespace

ArchiveStateStore::ArchiveStateStore(const QString& dataFolder)
{
    QString folder = dataFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    folder += QLatin1StringView(FolderName) + u'/';
    // The store path is dataFolder, with a slash ensured, then FolderName, a slash and FileName.
    m_path = folder + QLatin1StringView(FileName);
    openDatabase(dataFolder);
}

ArchiveStateStore::~ArchiveStateStore()
{
    // Pending entries are written before the statements and the connection go away.
    flush();
    close();
}

void ArchiveStateStore::openDatabase(const QString& dataFolder)
{
    try {
        const OwnedDescriptor folder = makePrivateFolder(ConfinedFolder::open(dataFolder, true));
        // The first attempt that hits damage sets the store aside and loops once more; a second
        // failure of any kind ends the loop.
        for (int attempt = 1;; ++attempt) {
            makeStoreFile(folder.get());
            // Without SQLITE_OPEN_CREATE, this relies on makeStoreFile having made the file.
            // SQLITE_OPEN_NOFOLLOW refuses a symbolic link at the path.
            const int opened = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
            int result = opened;
            if (opened == SQLITE_OK) {
                sqlite3_busy_timeout(m_db, BusyTimeoutMs);
                result = sqlite3_exec(m_db, Schema, nullptr, nullptr, nullptr);
            }
            if (result == SQLITE_OK && prepare())
                return;
            // Read before close(), which frees m_db. m_db can be set even when opening failed, so
            // its message is preferred.
            const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(result));
            close();
            if (!isDamage(result) || attempt > 1) {
                fail(reason);
                return;
            }
            // Its entries are lost: every file reads as not archived and is copied once more.
            putAsideDamaged(folder.get());
            // This note stays as the store's problem even when the second attempt succeeds,
            // because fail() keeps only the first text.
            fail(reason + u"; put aside as "_s + QLatin1StringView(FileName) + u".damaged"_s);
        }
    } catch (const QvError& error) {
        // Errors thrown while making the folder or file leave the store without a database.
        close();
        fail(error.description());
    }
}

bool ArchiveStateStore::prepare()
{
    const auto make = [this](const char* sql, sqlite3_stmt*& statement) {
        return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK;
    };
    // && stops at the first statement that fails, leaving the later ones null. Finalizing a null
    // statement in close() is harmless.
    return make("SELECT size, mtime_ns, ctime_ns FROM archived WHERE volume = ?1 AND inode = ?2", m_select) &&
           make("INSERT OR REPLACE INTO archived (volume, inode, size, mtime_ns, ctime_ns, folder, name) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                m_insert) &&
           make("DELETE FROM archived WHERE volume = ?1 AND inode = ?2", m_delete) &&
           make("SELECT inode, name FROM archived WHERE volume = ?1 AND folder = ?2", m_inFolder);
}

void ArchiveStateStore::close()
{
    // Statements are finalized before the connection, since sqlite3_close refuses to close while
    // prepared statements remain.
    for (sqlite3_stmt** statement : {&m_select, &m_insert, &m_delete, &m_inFolder}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

void ArchiveStateStore::fail(const QString& what)
{
    // Only the first problem is kept; later ones are dropped.
    if (m_problem.isEmpty())
        m_problem = what;
}

std::optional<QString> ArchiveStateStore::takeProblem()
{
    if (m_problem.isEmpty() || m_problemTaken)
        return std::nullopt;
    // Handed out once: later calls answer nullopt even though m_problem stays set.
    m_problemTaken = true;
    return m_problem;
}

QByteArray ArchiveStateStore::volumeOf(const QString& path, dev_t device)
{
    // Cached per device number, so statfs runs once per device. The key is "fsid:" plus the hex of
    // f_fsid, else "dev:" plus the number, for example "dev:2049".
    const auto known = m_volumes.constFind(device);
    if (known != m_volumes.cend())
        return *known;
    // f_fsid stays the same when the device number does not (a disk plugged in again, a snapshot of the volume
    // mounted elsewhere); file systems without one give zero.
    struct statfs fs {};
    QByteArray volume;
    if (::statfs(QFile::encodeName(path).constData(), &fs) == 0 && (fs.f_fsid.__val[0] != 0 || fs.f_fsid.__val[1] != 0))
        volume = "fsid:" + QByteArray(reinterpret_cast<const char*>(&fs.f_fsid), sizeof fs.f_fsid).toHex();
    else
        volume = "dev:" + QByteArray::number(quint64(device));
    m_volumes.insert(device, volume);
    return volume;
}

std::optional<ArchiveStateStore::Entry> ArchiveStateStore::storedEntry(const Key& key)
{
    const auto pending = m_pending.constFind(key);
    // A pending deletion holds nullopt, which is returned as is, so the file reads as not archived
    // before the flush.
    if (pending != m_pending.cend())
        return *pending;
    bindBlob(m_select, 1, key.volume);
    sqlite3_bind_int64(m_select, 2, key.inode);
    std::optional<Entry> entry;
    const int result = sqlite3_step(m_select);
    if (result == SQLITE_ROW)
        entry = Entry{sqlite3_column_int64(m_select, 0), sqlite3_column_int64(m_select, 1),
                      sqlite3_column_int64(m_select, 2), 0, {}};
    else if (result != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(m_select);
    sqlite3_clear_bindings(m_select);
    return entry;
}

bool ArchiveStateStore::matches(const QString& path, const struct stat& st)
{
    const std::optional<Entry> entry = storedEntry({volumeOf(path, st.st_dev), qint64(st.st_ino)});
    // All three must match. Since ctime also moves on a chmod or rename, a file changed only in
    // its metadata is copied again.
    return entry && entry->size == qint64(st.st_size) && entry->modified == nanoseconds(st.st_mtim) &&
           entry->changed == nanoseconds(st.st_ctim);
}

bool ArchiveStateStore::isSet(const QString& path)
{
    struct stat st {};
    // No database, or a path that cannot be looked at, reads as set.
    return !m_db || !statusOf(path, st) || !matches(path, st);
}

void ArchiveStateStore::clear(const QString& path)
{
    struct stat st {};
    if (statusOf(path, st))
        clear(path, st);
}

void ArchiveStateStore::clear(const QString& path, const struct stat& status)
{
    // Only regular files are recorded, and one already matching its row is not queued again.
    if (!m_db || !S_ISREG(status.st_mode) || matches(path, status))
        return;
    const QString folder = folderOf(path);
    // The folder's inode is looked up once for a run of files in the same folder. If that fails,
    // nothing is queued.
    if (folder != m_lastFolder) {
        struct stat folderStatus {};
        if (!statusOf(folder, folderStatus))
            return;
        m_lastFolder = folder;
        m_lastFolderInode = qint64(folderStatus.st_ino);
    }
    // The name is stored as bytes relative to its folder, so "/a/b/c.txt" gives "c.txt". An
    // earlier pending change for the same key is replaced.
    m_pending.insert({volumeOf(path, status.st_dev), qint64(status.st_ino)},
                     Entry{qint64(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim),
                           m_lastFolderInode, QFile::encodeName(path.mid(folder.size()))});
    // Writes happen in batches of BatchSize, and clear() does not wait for the result.
    if (m_pending.size() >= BatchSize)
        flush();
}

void ArchiveStateStore::forgetGone(const QString& folder, const QSet<QByteArray>& fileNames)
{
    struct stat st {};
    if (!m_db || !statusOf(folder, st))
        return;
    // Rows are found through the folder's own inode and volume, matching the folder stored by
    // clear().
    const QByteArray volume = volumeOf(folder, st.st_dev);
    bindBlob(m_inFolder, 1, volume);
    sqlite3_bind_int64(m_inFolder, 2, qint64(st.st_ino));
    int result;
    while ((result = sqlite3_step(m_inFolder)) == SQLITE_ROW) {
        const QByteArray name(static_cast<const char*>(sqlite3_column_blob(m_inFolder, 1)),
                              sqlite3_column_bytes(m_inFolder, 1));
        const Key key{volume, sqlite3_column_int64(m_inFolder, 0)};
        // A change made in this run is newer than what the store holds.
        if (!fileNames.contains(name) && !m_pending.contains(key))
            m_pending.insert(key, std::nullopt);
    }
    if (result != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(m_inFolder);
    sqlite3_clear_bindings(m_inFolder);
    // Flushes at once, so deletions do not wait for a full batch.
    flush();
}

bool ArchiveStateStore::flush()
{
    // Nothing to write, or no database, counts as written.
    if (!m_db || m_pending.isEmpty())
        return true;
    // IMMEDIATE takes the write lock at the start, so a busy store fails here and not halfway
    // through the batch.
    bool written = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto change = m_pending.cbegin(); written && change != m_pending.cend(); ++change) {
        // An Entry is inserted or replaced; nullopt deletes the row.
        sqlite3_stmt* statement = change.value() ? m_insert : m_delete;
        bindBlob(statement, 1, change.key().volume);
        sqlite3_bind_int64(statement, 2, change.key().inode);
        if (const std::optional<Entry>& entry = change.value()) {
            sqlite3_bind_int64(statement, 3, entry->size);
            sqlite3_bind_int64(statement, 4, entry->modified);
            sqlite3_bind_int64(statement, 5, entry->changed);
            sqlite3_bind_int64(statement, 6, entry->folder);
            bindBlob(statement, 7, entry->name);
        }
        written = runToEnd(statement) == SQLITE_DONE;
    }
    // The transaction commits only when every statement went through.
    written = written && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (written) {
        m_pending.clear();
        return true;
    }
    fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // A transaction still open after a failure is rolled back, so none of the batch is applied.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Failed changes stay pending for the next flush. Beyond MaxPending, ten batches, they are
    // dropped and those files are copied again.
    if (m_pending.size() > MaxPending)
        m_pending.clear();
    return false;
}
