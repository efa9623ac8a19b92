/*
 * Wraps libzip for two separate uses: building an archive from files recorded by addFile and
 * written by save, or reading one opened by open, whose entries are streamed through readEntry and
 * written out by extract. A non-null m_archive selects reading; otherwise m_added describes the
 * archive being built, and every per-entry accessor branches on that. Saving writes into a
 * uniquely named temporary file in the target folder and renames it over the target, deleting the
 * temporary file on any failure; extraction likewise writes a temporary file and renames it into
 * place, either replacing an existing file or refusing it. libzip errors become QvError numbers,
 * and the progress handler and abort flag are consulted while data moves.
 */
#include "engine/ZipComponent.h"

#include "platform/WholeFile.h"

#include "platform/Descriptor.h"
#include "platform/ErrnoMap.h"
#include "platform/FaultInjection.h"
#include "platform/RemoveFile.h"
#include "platform/RenameNoReplace.h"
#include "platform/RenameReplacing.h"
#include "platform/WriteAll.h"
#include "util/QvError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// The buffer each zip_fread in readEntry fills, so each call to consume receives at most 256 KiB.
constexpr qint64 ChunkSize = 256 * 1024;

QString zipText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// The errno only when libzip's error came from a system call; otherwise 0, so callers fall back to
// a generic number.
int systemErrno(const zip_error_t* error)
{
    return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// A failure while reading: 53 for a missing file, the errno's number where the system failed, else 8000;
// libzip's text either way.
QvError readError(zip_error_t* error)
{
    if (zip_error_code_zip(error) == ZIP_ER_NOENT)
        return QvError(QvErr::NotFound, zipText(error));
    const int err = systemErrno(error);
    return QvError(err != 0 ? ErrnoMap::toErrorNumber(err) : QvErr::FailedStep, zipText(error));
}

QvError saveError(zip_error_t* error)
{
    // A cancel returned by the cancel callback becomes Aborted, a full disk or exceeded quota
    // becomes DiskFull, and any other failure becomes SaveFailed.
    if (zip_error_code_zip(error) == ZIP_ER_CANCELLED)
        return QvError(ZipComponent::Aborted, zipText(error));
    const int err = systemErrno(error);
    return QvError(err == ENOSPC || err == EDQUOT ? QvErr::DiskFull : ZipComponent::SaveFailed, zipText(error));
}

QvError systemSaveError(int err)
{
    // The same mapping as saveError, for an errno from this file's own create, write or rename
    // calls, with the system's error text.
    return QvError(err == ENOSPC || err == EDQUOT ? QvErr::DiskFull : ZipComponent::SaveFailed,
                   QString::fromLocal8Bit(std::strerror(err)));
}

// A new file in folder with mode 0666 less the umask; answers its name and open descriptor, or the errno.
std::pair<QByteArray, int> createSibling(const QByteArray& folder, int& err)
{
    auto created = WholeFile::createUnique(folder + "/.qvb");
    // errno is read right after the call, before any other call can change it.
    err = created.second < 0 ? errno : 0;
    return created;
}

// The last part of a stored name; zip names use "/", archives made on Windows sometimes "\".
QString lastPathPart(const QString& storedName)
{
    // Takes whichever separator comes last; with neither present, both searches give -1 and mid(0)
    // keeps the whole name. Example: "dir\sub/file.txt" gives "file.txt".
    const qsizetype cut = std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\'));
    return storedName.mid(cut + 1);
}

bool isPlainFileName(const QString& name)
{
    // Refuses names that could leave the target folder or cannot name a file: empty, "." and "..",
    // any "/", and NUL.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar(0));
}

// 8000 with libzip's text for one of its error codes.
QvError libzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied into the QString before zip_error_fini releases the error.
    QvError failure(QvErr::FailedStep, zipText(&error));
    zip_error_fini(&error);
    return failure;
}

// Whether libzip can decrypt an entry: it is asked before the entry is opened with a password, as opening one
// whose encryption it does not know leaks the source it has made so far (libzip 1.7).
bool decryptable(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    // A failing stat or an entry with no known method counts as decryptable, which leaves the
    // verdict to the open call itself.
    return zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 ||
           zip_encryption_method_supported(stat.encryption_method, 0) != 0;
}

} // namespace

ZipComponent::~ZipComponent()
{
    closeArchive();
}

void ZipComponent::closeArchive()
{
    // zip_discard closes the read-only archive without writing anything back.
    if (m_archive != nullptr)
        zip_discard(m_archive);
    m_archive = nullptr;
    // The extraction names belong to the opened archive and are dropped with it.
    m_extractNames.clear();
}

void ZipComponent::reset()
{
    closeArchive();
    m_added.clear();
    m_comment.clear();
    m_totalSize = 0;
    // Clearing the flag keeps an abort requested for a previous archive from stopping the next
    // operation.
    m_aborted = false;
}

void ZipComponent::open(const QString& archivePath)
{
    reset();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(QFile::encodeName(archivePath).constData(), 0, 0, &error);
    // The source is created separately so that it can be freed here when zip_open_from_source
    // fails; after a successful open, the archive owns it.
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr) {
        if (source != nullptr)
            zip_source_free(source);
        const QvError failure = readError(&error);
        zip_error_fini(&error);
        throwTyped(failure);
    }
    zip_error_fini(&error);
    m_archive = archive;
    // One slot per entry, all empty (default names); a negative count from libzip becomes no
    // entries.
    m_extractNames.resize(size_t(std::max<zip_int64_t>(zip_get_num_entries(archive, 0), 0)));
    // The size of the file on disk, not the sum of its entry sizes.
    m_totalSize = QFileInfo(archivePath).size();
}

int ZipComponent::entryCount() const
{
    if (m_archive != nullptr)
        return int(m_extractNames.size());
    return int(m_added.size());
}

void ZipComponent::checkEntry(int entry) const
{
    // Entries count from 1: with 3 entries, 1 to 3 are valid, while 0 and 4 throw.
    if (entry < 1 || entry > entryCount())
        throw QvError(QvErr::FailedStep, u"No entry %1 in the archive"_s.arg(entry));
}

QString ZipComponent::entryName(int entry) const
{
    checkEntry(entry);
    if (m_archive == nullptr)
        return m_added[size_t(entry - 1)].name;
    // ZIP_FL_ENC_GUESS has libzip convert a name that is not marked as UTF-8 before it is
    // returned; a null name gives an empty string.
    const char* name = zip_get_name(m_archive, zip_uint64_t(entry - 1), ZIP_FL_ENC_GUESS);
    return name != nullptr ? QString::fromUtf8(name) : QString();
}

void ZipComponent::setEntryName(int entry, const QString& name)
{
    checkEntry(entry);
    // For a built archive this becomes the stored name; for an opened archive it only changes the
    // name extract writes to.
    if (m_archive == nullptr)
        m_added[size_t(entry - 1)].name = name;
    else
        m_extractNames[size_t(entry - 1)] = name;
}

qint64 ZipComponent::entrySize(int entry) const
{
    checkEntry(entry);
    if (m_archive == nullptr)
        return m_added[size_t(entry - 1)].size;
    zip_stat_t stat;
    if (zip_stat_index(m_archive, zip_uint64_t(entry - 1), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return 0;
    return qint64(stat.size);
}

bool ZipComponent::entryEncrypted(int entry) const
{
    checkEntry(entry);
    if (m_archive == nullptr)
        return m_added[size_t(entry - 1)].encryptionKind != NoEncryption;
    zip_stat_t stat;
    return zip_stat_index(m_archive, zip_uint64_t(entry - 1), 0, &stat) == 0 &&
           (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
}

qint64 ZipComponent::entryModified(int entry) const
{
    checkEntry(entry);
    // Added files carry no modification time here, so each one answers -1.
    if (m_archive == nullptr)
        return -1;
    zip_stat_t stat;
    if (zip_stat_index(m_archive, zip_uint64_t(entry - 1), 0, &stat) != 0 || (stat.valid & ZIP_STAT_MTIME) == 0)
        return -1;
    return qint64(stat.mtime);
}

QString ZipComponent::comment() const
{
    if (m_archive == nullptr)
        return m_comment;
    int length = 0;
    const char* text = zip_get_archive_comment(m_archive, &length, ZIP_FL_ENC_GUESS);
    return text != nullptr ? QString::fromUtf8(text, length) : QString();
}

void ZipComponent::addFile(const QString& fileSpec, const QString& password, int encryptionKind)
{
    if (m_archive != nullptr)
        throw QvError(QvErr::FailedStep, u"An opened archive cannot be added to"_s);
    if (encryptionKind != NoEncryption && encryptionKind != Aes256)
        throw QvError(QvErr::FailedStep, u"Unknown encryption kind %1"_s.arg(encryptionKind));
    QString path = fileSpec;
    // Only a pair of enclosing quotes is stripped: "\"C.txt\"" becomes "C.txt", while a lone quote
    // stays.
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);

    // A file that cannot be opened for reading (locked, vanished) reports size 0, which callers test for.
    qint64 size = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        size = file.size();
    // The stored name defaults to the file's last path part; the password is kept as given until
    // save uses it.
    m_added.push_back({path, lastPathPart(path), password, encryptionKind, size});
}

void ZipComponent::report(int status, qint64 done, qint64 total) const
{
    if (m_progress)
        m_progress(status, done, total);
}

void ZipComponent::save(const QString& archivePath, const std::function<void(const QString&)>& beforeReplace)
{
    if (m_archive != nullptr)
        throw QvError(SaveFailed, u"An opened archive cannot be saved"_s);
    // The temporary file goes into the target's folder, so the final rename replaces archivePath
    // in one step.
    const QByteArray folder = QFile::encodeName(QFileInfo(archivePath).absolutePath());
    int err = 0;
    auto [tempPath, fd] = createSibling(folder, err);
    if (fd < 0)
        throwTyped(systemSaveError(err));
    closeDescriptor(fd); // libzip writes the file by its name
    try {
        writeArchive(tempPath, archivePath);
        // Measured on the complete temporary file, which the rename then moves under archivePath.
        m_totalSize = QFileInfo(QFile::decodeName(tempPath)).size();
        if (beforeReplace)
            beforeReplace(QFile::decodeName(tempPath));
        if (const int renameErr = renameReplacing(QFile::decodeName(tempPath), archivePath))
            throwTyped(systemSaveError(renameErr));
    } catch (...) {
        removeFile(QFile::decodeName(tempPath));
        throw;
    }
    // Reported only after the rename succeeded, with done equal to total.
    report(StatusSaved, m_totalSize, m_totalSize);
}

void ZipComponent::writeArchive(const QByteArray& tempPath, const QString& archivePath)
{
    if (m_added.empty()) {
        // libzip deletes an archive without entries instead of writing it: write the bare end record.
        static const char emptyArchive[22] = {'P', 'K', 5, 6};
        if (const int writeErr = writeAllTo(QFile::decodeName(tempPath), emptyArchive, sizeof emptyArchive))
            throwTyped(systemSaveError(writeErr));
        return;
    }

    int code = 0;
    // ZIP_TRUNCATE opens the freshly created file as an empty archive to be written.
    zip_t* archive = zip_open(tempPath.constData(), ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QvError failure = saveError(&error);
        zip_error_fini(&error);
        throwTyped(failure);
    }
    // fail takes the error before zip_discard frees the archive and its error, and it releases the
    // archive on every failure after the open.
    auto fail = [archive]() {
        const QvError failure = saveError(zip_get_error(archive));
        zip_discard(archive);
        return failure;
    };

    qint64 totalBytes = 0;
    for (const AddedFile& added : m_added) {
        // zip_source_file only records the path; the file is read when zip_close writes the
        // archive, so a file that changed or vanished since addFile fails there.
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(added.path).constData(), 0, 0);
        if (source == nullptr)
            throwTyped(fail());
        const zip_int64_t index = zip_file_add(archive, added.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A failed add leaves the source with the caller, so it is freed here.
        if (index < 0) {
            zip_source_free(source);
            throwTyped(fail());
        }
        if (added.encryptionKind == Aes256 && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256,
                                                                      added.password.toUtf8().constData()) != 0)
            throwTyped(fail());
        // The sizes recorded by addFile add up to the total that the progress fraction is scaled
        // against; a file recorded as 0 adds nothing.
        totalBytes += added.size;
    }
    const QByteArray comment = m_comment.toUtf8();
    // A zip comment holds at most 0xFFFF bytes, so longer UTF-8 text is cut to that many bytes.
    if (!comment.isEmpty() &&
        zip_set_archive_comment(archive, comment.constData(), zip_uint16_t(std::min<qsizetype>(comment.size(), 0xFFFF))) != 0)
        throwTyped(fail());

    // Lives on this stack frame and reaches both callbacks by pointer; they run inside the
    // zip_close below, while it still exists.
    struct Progress {
        ZipComponent* self;
        qint64 total;
        const QString& place;
        int injected = 0; // the errno the fault-injection point answered
    } progress{this, totalBytes, archivePath};
    zip_register_progress_callback_with_state(
        archive, 0.001,
        [](zip_t*, double fraction, void* state) {
            auto* p = static_cast<Progress*>(state);
            // The fault point is asked until it first answers an errno; that value is kept and
            // makes the cancel callback stop the write.
            if (p->injected == 0)
                p->injected = FaultInjection::failure(FaultInjection::Point::CopyChunk, p->place);
            // fraction runs from 0 to 1: 0.25 of 8388608 bytes reports 2097152 done.
            p->self->report(StatusSaving, qint64(fraction * double(p->total)), p->total);
        },
        nullptr, &progress);
    zip_register_cancel_callback_with_state(
        archive,
        [](zip_t*, void* state) {
            const auto* p = static_cast<Progress*>(state);
            // Answering 1 cancels zip_close, for a user abort and an injected fault alike.
            return p->self->m_aborted || p->injected != 0 ? 1 : 0;
        },
        nullptr, &progress);
    // When zip_close fails, the archive is still open and must be discarded; an injected fault is
    // reported with its own errno (ENOSPC gives DiskFull), while a user abort goes through fail(),
    // where saveError maps the cancel to Aborted.
    if (zip_close(archive) != 0) {
        if (progress.injected != 0) {
            zip_discard(archive);
            throwTyped(systemSaveError(progress.injected));
        }
        throwTyped(fail());
    }
}

void ZipComponent::extract(int entry, const QString& destFolder, const QString& password, bool overwrite)
{
    if (m_archive == nullptr)
        throw QvError(QvErr::FailedStep, u"No archive is open"_s);
    checkEntry(entry);
    // A name set with setEntryName wins; otherwise the last part of the stored name is used, so
    // folders stored in the archive are never recreated.
    const QString chosen = m_extractNames[size_t(entry - 1)];
    const QString name = chosen.isEmpty() ? lastPathPart(entryName(entry)) : chosen;
    if (!isPlainFileName(name))
        throw QvError(QvErr::FailedStep, u"Refused file name for extraction: \"%1\""_s.arg(name));

    QString folder = destFolder;
    // Trailing slashes are dropped but a lone "/" is kept: "out//" becomes "out", and "/" stays
    // "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QByteArray target = QFile::encodeName(folder + u'/' + name);
    int err = 0;
    // The temporary file sits in the destination folder, so the finished file is renamed into
    // place and no partial file appears under the target name.
    auto [tempPath, fd] = createSibling(QFile::encodeName(folder), err);
    if (fd < 0)
        ErrnoMap::throwSystemError(err);
    try {
        // Each chunk is written as it arrives; a failed write throws out of readEntry, which
        // closes the entry.
        readEntry(entry, password, [fd](const char* data, qint64 size) {
            if (const int writeErr = writeAll(fd, data, size); writeErr != 0)
                ErrnoMap::throwSystemError(writeErr);
        });
        // std::exchange marks the descriptor as closed before the result is checked, so the catch
        // block never closes it a second time.
        if (const int closeErr = closeDescriptor(std::exchange(fd, -1)))
            ErrnoMap::throwSystemError(closeErr);
        if (overwrite) {
            if (const int renameErr = renameReplacing(QFile::decodeName(tempPath), QFile::decodeName(target)))
                ErrnoMap::throwSystemError(renameErr);
        } else if (const int renameErr = renameNoReplace(QFile::decodeName(tempPath), QFile::decodeName(target));
                   renameErr != 0) {
            // Without overwrite, an existing target is reported as FileExists rather than as a
            // system error.
            if (renameErr == EEXIST)
                throw QvError(QvErr::FileExists, u"File exists already!"_s);
            ErrnoMap::throwSystemError(renameErr);
        }
    } catch (...) {
        // Closes the descriptor only if it is still open, then deletes the temporary file, so
        // nothing partial remains.
        if (fd >= 0)
            closeDescriptor(fd);
        removeFile(QFile::decodeName(tempPath));
        throw;
    }
}

void ZipComponent::readEntry(int entry, const QString& password, const ChunkHandler& consume)
{
    if (m_archive == nullptr)
        throw QvError(QvErr::FailedStep, u"No archive is open"_s);
    checkEntry(entry);
    // The declared size bounds the read loop in both directions.
    const qint64 total = entrySize(entry);
    const QByteArray passwordBytes = password.toUtf8();
    const bool encrypted = entryEncrypted(entry);
    // An encrypted entry requested with an empty password is opened without one, so libzip's
    // refusal is mapped to WrongPassword below.
    const bool decrypting = encrypted && !password.isEmpty();
    if (decrypting && !decryptable(m_archive, zip_uint64_t(entry - 1)))
        throw libzipError(ZIP_ER_ENCRNOTSUPP);
    zip_file_t* file = zip_fopen_index_encrypted(m_archive, zip_uint64_t(entry - 1), 0,
                                                 decrypting ? passwordBytes.constData() : nullptr);
    if (file == nullptr) {
        zip_error_t* error = zip_get_error(m_archive);
        const int code = zip_error_code_zip(error);
        const QvError failure = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD
                                    ? QvError(WrongPassword, zipText(error))
                                    : readError(error);
        // Cleared so that a later call on the archive does not report this error again.
        zip_error_clear(m_archive);
        throwTyped(failure);
    }
    try {
        QByteArray buffer(ChunkSize, Qt::Uninitialized);
        qint64 done = 0;
        report(StatusExtracting, 0, total);
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0)
                throwTyped(readError(zip_file_get_error(file)));
            if (got == 0)
                break;
            // A damaged entry can unpack to far more than its header declares (libzip does not compare the
            // sizes): it is refused before it fills the disk.
            if (got > total - done)
                throw libzipError(ZIP_ER_INCONS);
            consume(buffer.constData(), got);
            done += got;
            report(StatusExtracting, done, total);
            // Checked after each chunk has been handed on, so one chunk may still be written after
            // the request.
            if (m_aborted)
                throw QvError(Aborted, u"Operation cancelled"_s);
        }
        // One that ends short of its declared size is damaged as well.
        if (done != total)
            throw libzipError(ZIP_ER_INCONS);
        report(StatusExtracted, done, total);
    } catch (...) {
        // The entry is closed on both paths: here before rethrowing, and after a successful read
        // below.
        zip_fclose(file);
        throw;
    }
    zip_fclose(file);
}
