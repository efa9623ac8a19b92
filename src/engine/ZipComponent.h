#pragma once

#include "util/ErrorNumbers.h"

#include <QString>
#include <functional>
#include <vector>

struct zip;

// The zip archive component (libzip) that packed copies are written and read with. It either builds a new
// archive (files added, then saved) or reads an opened one; reset() or open() starts every use, so nothing is
// carried over from the previous archive. Entries are numbered from 1.
class ZipComponent {
public:
    // Error numbers callers act on.
    static constexpr int Aborted = QvErr::ArchiveAborted;
    static constexpr int SaveFailed = QvErr::ArchiveSaveFailed;
    static constexpr int WrongPassword = QvErr::ArchiveWrongPassword;
    // Encryption kinds of addFile.
    static constexpr int NoEncryption = 0;
    static constexpr int Aes256 = 4;
    // Progress status codes: adding/saving, saved, extracting, extracted.
    static constexpr int StatusSaving = 1;
    static constexpr int StatusSaved = 2;
    static constexpr int StatusExtracting = 4;
    static constexpr int StatusExtracted = 5;

    using ProgressHandler = std::function<void(int status, qint64 done, qint64 total)>;

    ZipComponent() = default;
    ~ZipComponent();
    ZipComponent(const ZipComponent&) = delete;
    ZipComponent& operator=(const ZipComponent&) = delete;

    // Forgets the previous archive (opened or being built), its names and a pending abort.
    void reset();
    // Opens an archive for reading. Throws QvError (errno mapped, or 8000 with libzip's text).
    void open(const QString& archivePath);

    int entryCount() const;
    // The name an entry is stored under (read), or will be stored under (built). Throws QvError 8000 for a
    // number that is not an entry.
    QString entryName(int entry) const;
    // Names an entry: the name it is stored under when saved, or the file name it is extracted to. Throws QvError
    // 8000 for a number that is not an entry.
    void setEntryName(int entry, const QString& name);
    // Uncompressed size; for an added file its size when it was added, 0 when it could not be read. Throws
    // QvError 8000 for a number that is not an entry.
    qint64 entrySize(int entry) const;
    // Whether an entry is encrypted. Throws QvError 8000 for a number that is not an entry.
    bool entryEncrypted(int entry) const;
    // The modification time an entry of the opened archive carries (seconds since the epoch; the zip format keeps
    // local time to two seconds), -1 when it has none. Throws QvError 8000 for a number that is not an entry.
    qint64 entryModified(int entry) const;

    // The archive's comment: the one read from the opened archive, or the one the archive being built is saved with.
    QString comment() const;
    void setComment(const QString& comment) { m_comment = comment; }

    // Adds a file (a path, possibly in double quotes) as a new entry named after the file; password and kind
    // (NoEncryption or Aes256) protect it. The file is read when the archive is saved. Throws QvError 8000 on
    // an opened archive or an unknown kind.
    void addFile(const QString& fileSpec, const QString& password, int encryptionKind);
    // Writes the added entries as a new archive: into a temporary file in the archive's folder, renamed over
    // archivePath when complete. While the entries are read, the fault-injection point CopyChunk is asked with
    // archivePath; an errno it answers fails the save as that error would. beforeReplace runs with the complete temporary file just before that rename
    // (the caller gives it times and historizes the old archive there); when it throws, archivePath stays as
    // it was. The data reaches the disk with the caller's file-system sync, not per archive.
    // Throws DiskFullError (112), else QvError: 11103 aborted, 12027 any other failure.
    void save(const QString& archivePath, const std::function<void(const QString& tempPath)>& beforeReplace = {});
    // Writes an entry of the opened archive into destFolder under the name set by setEntryName, else under the
    // last part of its stored name; never under a folder stored in the archive. Throws QvError: 13009 wrong or
    // missing password, 9816 the file exists and overwrite is false, 11103 aborted, errno mapped, 8000 for a
    // refused name, an encryption libzip cannot decrypt or a damaged entry (also one that unpacks to more than
    // its declared size, refused before more is written, or to less).
    void extract(int entry, const QString& destFolder, const QString& password, bool overwrite);

    // Reads an entry of the opened archive in chunks, each handed to consume as it is unpacked; nothing is
    // written anywhere. Throws what extract throws for the entry (without the errors of writing and naming).
    using ChunkHandler = std::function<void(const char* data, qint64 size)>;
    void readEntry(int entry, const QString& password, const ChunkHandler& consume);

    // Size of the archive file last saved or opened.
    qint64 totalSize() const { return m_totalSize; }
    // Stops the running save or extraction (checked between chunks); it then throws 11103.
    void abort() { m_aborted = true; }
    // Called repeatedly while saving and extracting; the handler may let the user interface react (and abort).
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

private:
    struct AddedFile {
        QString path;
        QString name;
        QString password;
        int encryptionKind;
        qint64 size;
    };

    void closeArchive();
    void checkEntry(int entry) const;
    void report(int status, qint64 done, qint64 total) const;
    void writeArchive(const QByteArray& tempPath, const QString& archivePath);

    zip* m_archive = nullptr;
    std::vector<AddedFile> m_added;
    std::vector<QString> m_extractNames; // per entry of the opened archive; empty = default name
    QString m_comment;                   // of the archive being built
    qint64 m_totalSize = 0;
    bool m_aborted = false;
    ProgressHandler m_progress;
};
