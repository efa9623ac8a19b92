#pragma once

#include "store/Registry.h"
#include "util/QvError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// One stored value of a key.
struct RegValueData {
    QString name;
    RegType type = RegType::None;
    QString text;     // Sz, ExpandSz, MultiSz (the whole buffer, zero characters included)
    QByteArray bytes; // Binary
    quint32 dword = 0;
};

struct RegKeyData {
    QString path; // as first written
    QList<RegValueData> values;

    RegValueData* find(const QString& name);
    const RegValueData* find(const QString& name) const;
};

// The keys of one .reg file, kept in memory and re-read when the file changed on disk. Changes are made under
// an exclusive lock on "<file>.lock": re-read, change, write a temporary file, fsync, rename into place.
class RegistryHiveFile {
public:
    // The file and its folder are private to their owner (0600 and 0700). Temporary files of the hive that an
    // ended process left are removed here.
    RegistryHiveFile(QString filePath, QString rootName);

    const QString& filePath() const { return m_filePath; }
    // Current content (re-read when the file changed).
    const QMap<QString, RegKeyData>& keys();
    // Applies change under the lock and writes the file. Throws QvError (the file's name and the system's reason)
    // when the lock or the file cannot be written; the change is then dropped. A file that is there but cannot be
    // read (larger than a settings file can be, not readable) is never replaced: the change
    // throws QvError NotCompatible and the file stays as it is. Nor is a file written that could not be read again. Within a batch the change is kept
    // in memory, under the lock taken by the first change, until the batch ends.
    template <typename Change> void modify(Change&& change);

    // A batch: the changes made between its beginning and commitBatch are written together, once.
    void beginBatch();
    // Writes the batch's changes (when there are any) and ends it. Throws QvError as modify; nothing of the
    // batch is written then.
    void commitBatch();
    // Drops the batch's changes and ends it.
    void abandonBatch();

    static QString normalizeKey(const QString& key);
    static QString lookupName(const QString& keyOrValue) { return keyOrValue.toLower(); }

    // Parsing and writing of the .reg text, public for tests and the fuzzer.
    static QMap<QString, RegKeyData> parse(const QByteArray& content, const QString& rootName);
    static QByteArray serialize(const QMap<QString, RegKeyData>& keys, const QString& rootName);

private:
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> currentStamp() const;
    void reloadIfChanged();
    void removeStaleTemporaries() const;
    void writeFile();
    int lockFile() const; // returns the lock's descriptor; throws QvError on failure
    static void unlockFile(int fd);
    // The lock for a change: the batch's (taken at its first change, with the file read again), else a new one.
    int lockForChange();

    QString m_filePath;
    QString m_rootName;
    QMap<QString, RegKeyData> m_keys; // lower-case key path -> key
    std::optional<Stamp> m_stamp;
    QString m_unreadable; // why the file that is there could not be read (too large, unreadable); empty if read
    bool m_loaded = false;
    bool m_inBatch = false;
    int m_batchLock = -1; // the lock held by the batch, -1 before its first change
    bool m_batchDirty = false;
};

template <typename Change> void RegistryHiveFile::modify(Change&& change)
{
    const int lock = lockForChange();
    change(m_keys);
    if (m_inBatch) {
        m_batchDirty = true;
        return;
    }
    try {
        writeFile();
    } catch (const QvError&) {
        m_loaded = false; // drop the unwritten change at the next read
        unlockFile(lock);
        throw;
    }
    unlockFile(lock);
}

// A hive: the machine hive (given an overlay file) reads its per-user overlay file first, then the machine-wide file,
// and writes to the machine-wide file when it can, else to the overlay.
class RegistryHive {
public:
    RegistryHive(const QString& rootName, const QString& mainFile, const QString& overlayFile = {});

    const RegValueData* value(const QString& key, const QString& name);
    bool keyExists(const QString& key);
    QStringList subkeys(const QString& key);
    QStringList valueNames(const QString& key);
    QList<RegValueData> values(const QString& key);

    // The changes throw QvError when the file cannot be written (RegistryHiveFile::modify).
    // A key or value name holding a line break cannot be written to the file: such a value is not stored.
    void setValue(const QString& key, const RegValueData& value);
    void deleteValue(const QString& key, const QString& name);
    void deleteKey(const QString& key);
    void createKey(const QString& key);

    // A batch over the hive's files (RegistryHiveFile::beginBatch).
    void beginBatch();
    void commitBatch();
    void abandonBatch();

private:
    QList<RegistryHiveFile*> readOrder();
    RegistryHiveFile& writeTarget();

    RegistryHiveFile m_main;
    std::optional<RegistryHiveFile> m_overlay;
    QString m_rootName;
};
