#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <sys/types.h>

struct stat;
struct sqlite3;
struct sqlite3_stmt;

// The archive bit of source files, kept off the sources: a backup never writes to what it backs up (no extended
// attribute, no change time moved, read-only sources alike). The user's store (an SQLite database in its own
// folder, mode 0700, the file 0600) maps each file, by its file system's identity and its inode, to the size,
// modification and change time (nanoseconds) it had when its bit was cleared. The bit reads set when there is
// no entry or the file differs from it: changed, rewritten (also with its modification time put back, which
// moves the change time) or made anew. All runs of the user share the store; two at once are safe (WAL, a busy
// timeout, short write transactions).
//
// Clearing is batched: entries are written in one transaction per folder walked or per BatchSize entries, never
// synced one by one. An entry that was never written (a crash, a store that cannot be written) only leaves the
// bit set, so the file is copied again.
class ArchiveStateStore {
public:
    static constexpr const char* FolderName = "ArchiveState";
    static constexpr const char* FileName = "archive-state.sqlite";
    static constexpr int BatchSize = 1000;

    // Opens the store in dataFolder's sub-folder FolderName, making what is missing. The sub-folder must be the
    // running user's; no symbolic link is followed to it or to the file. A damaged store is put aside under
    // FileName + ".damaged" and started anew. When it cannot be opened, every bit reads set (problem() says why).
    explicit ArchiveStateStore(const QString& dataFolder);
    ~ArchiveStateStore(); // writes what is pending
    ArchiveStateStore(const ArchiveStateStore&) = delete;
    ArchiveStateStore& operator=(const ArchiveStateStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // The store file's path, for messages.
    const QString& path() const { return m_path; }
    // The first failure to open, read or write the store, handed out once; empty afterwards and while it works.
    std::optional<QString> takeProblem();

    // Whether the archive bit of the file at path (links followed) is set; true when it cannot be told.
    bool isSet(const QString& path);
    // Clears the bit of the file at path in the state status gives (the version that was backed up): a file
    // that changed since then keeps it set.
    void clear(const QString& path, const struct stat& status);
    // Clears the bit of the file at path as it is now.
    void clear(const QString& path);
    // Drops the entries of the files in folder that are not among fileNames (the names of the regular files a
    // walk of the folder found), then writes what is pending.
    void forgetGone(const QString& folder, const QSet<QByteArray>& fileNames);
    // Writes what is pending in one transaction; false when it could not be written (kept for the next time).
    bool flush();

private:
    struct Key {
        QByteArray volume;
        qint64 inode = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.volume, key.inode); }
    struct Entry {
        qint64 size = 0;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        qint64 folder = 0;   // inode of the folder it was found in
        QByteArray name;
    };

    void openDatabase(const QString& dataFolder);
    bool prepare();
    void close();
    void fail(const QString& what);
    // The identity of the file system of a file (its f_fsid where it has one, else the device number).
    QByteArray volumeOf(const QString& path, dev_t device);
    std::optional<Entry> storedEntry(const Key& key);
    bool matches(const QString& path, const struct stat& st);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_inFolder = nullptr;
    QString m_path;
    QString m_problem;
    bool m_problemTaken = false;
    QHash<dev_t, QByteArray> m_volumes;
    QString m_lastFolder; // the folder of the last file cleared, and its inode
    qint64 m_lastFolderInode = -1;
    // Changes not written yet, the last one per file: an entry, or none for an entry to drop.
    QHash<Key, std::optional<Entry>> m_pending;
};
