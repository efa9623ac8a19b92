#include "engine/QS_FileCopy.h"

#include "engine/RunPause.h"
#include "engine/ShellAndWait.h"
#include "platform/AppFolders.h"
#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"
#include "platform/FaultInjection.h"
#include "platform/FileCopy.h"
#include "platform/FileLocks.h"
#include "platform/FileMetadata.h"
#include "platform/MountTable.h"
#include "platform/PartFile.h"
#include "platform/RenameNoReplace.h"
#include "platform/UserActivity.h"
#include "util/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int SharingViolation = 32;
constexpr int ChangingSourceAttempts = 3;      // copies of a source that changes while it is read
constexpr size_t KernelChunk = 4u << 20;       // per copy_file_range call, one progress call each
constexpr qint64 PercentShownAbove = 20000000; // the per-file percentage only for large files
constexpr qint64 SmallChunk = 65536;
constexpr qint64 LargestChunk = 16777216;

QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(path);
}

int openOrThrow(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(nameOf(path).constData(), flags | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ErrnoMap::systemError(errno);
    return fd;
}

// Opens a source for reading. A symbolic link or a special file that took the file's place after the walk
// listed it is refused: the copy never reads through a link, nor waits on a pipe.
int openSource(const QString& source)
{
    const int fd = openOrThrow(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ErrnoMap::systemError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    return fd;
}

// A source that its owner holds locked is being written and cannot be read consistently.
void refuseLockedSource(const QString& source, const QString& description)
{
    if (fctIsFileLocked(source))
        throw QvError(SharingViolation, description);
}

void writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoMap::systemError(errno);
        }
        data += put;
        size -= put;
    }
}

// Reads up to size bytes; fewer only at the end of the file.
qint64 readUpTo(int fd, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size_t(size - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoMap::systemError(errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Closes a written file; a failing close (a deferred write error) fails the copy. The data reaches the disk
// with the sync of the destination file system at the end of the item, not per file.
void closeWritten(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        throw ErrnoMap::systemError(errno);
}

// The progress routine of the kernel copy: percentage label for large files, yielding, pause and cancel.
class CopyProgressRoutine {
public:
    CopyProgressRoutine(AppContext& ctx, const QString& dest) : m_ctx(ctx), m_dest(dest)
    {
        m_lastCall.start();
        m_lastSecond.start();
    }

    // Answers false when the copy must stop.
    bool operator()(qint64 streamSize, qint64 transferred)
    {
        if (m_lastCall.elapsed() >= EventYield::IntervalMs) {
            m_lastCall.start();
            EventYield::yieldIfDue();
            if (streamSize > PercentShownAbove) {
                const int percent = int(transferred * 100 / streamSize);
                m_ctx.ui.setFileText(QString::number(percent) + u'%');
                m_ctx.ui.setProgress(ProgressBar::File, percent);
            }
            if (m_lastSecond.elapsed() >= 1000) {
                m_lastSecond.start();
                if (streamSize <= PercentShownAbove)
                    m_ctx.ui.setFileText(QString());
            }
        }
        return !fctCopyMustStop(m_ctx, m_dest);
    }

private:
    AppContext& m_ctx;
    const QString& m_dest;
    QElapsedTimer m_lastCall;
    QElapsedTimer m_lastSecond;
};

// The kernel copy of the whole file into the open work file (copy_file_range, which clones where the
// filesystem can; read/write where the two files do not allow it). Answers false when cancelled.
bool kernelCopy(AppContext& ctx, int in, int out, const QString& dest)
{
    struct stat st {};
    if (::fstat(in, &st) != 0)
        throw ErrnoMap::systemError(errno);
    const qint64 size = st.st_size;
    CopyProgressRoutine progress(ctx, dest);
    if (!progress(size, 0))
        return false;
    bool kernelWorks = true;
    std::vector<char> buffer;
    qint64 done = 0;
    for (;;) {
        // Never more than the size the file had at the start: a file that keeps growing cannot hold the copy
        // for ever (the change is seen afterwards and the copy made again).
        const size_t wanted = size_t(std::min<qint64>(qint64(KernelChunk), size - done));
        if (wanted == 0)
            return true;
        if (const int injected = FaultInjection::failure(FaultInjection::Point::CopyChunk, dest))
            throw ErrnoMap::systemError(injected);
        ssize_t n;
        if (kernelWorks) {
            n = ::copy_file_range(in, nullptr, out, nullptr, wanted, 0);
            if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelWorks = false;
                buffer.resize(KernelChunk);
                continue;
            }
        } else {
            n = ::read(in, buffer.data(), wanted);
            if (n > 0)
                writeAll(out, buffer.data(), n);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoMap::systemError(errno);
        }
        if (n == 0)
            return true;
        done += n;
        if (!progress(size, done))
            return false;
    }
}

// The chunked data copy with throttling: the chunk adapts to the throughput of the last second while the
// user is idle, and the copy pauses briefly while they work. Answers false when cancelled or on an error,
// which is kept in savedError. work receives the data; the cancel dialog names dest.
bool fctCopyFileData(AppContext& ctx, const QString& source, const QString& work, const QString& dest,
                     std::optional<QvError>& savedError)
{
    int in = -1;
    int out = -1;
    const auto closeBoth = qScopeGuard([&] {
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
    });
    try {
        in = openSource(source);
        out = openOrThrow(work, O_WRONLY | O_CREAT | O_TRUNC);
        struct stat st {};
        if (::fstat(in, &st) != 0)
            throw ErrnoMap::systemError(errno);
        const qint64 length = st.st_size;
        UserActivity& activity = UserActivity::alwaysIdle();
        qint64 chunk = SmallChunk;
        std::vector<char> buffer(size_t(std::min(length, LargestChunk)) + 1);
        QElapsedTimer clock;
        clock.start();
        qint64 nextCheck = 1000;
        qint64 counted = 0;
        qint64 position = 0;
        while (length > SmallChunk && position + chunk < length) {
            const qint64 got = readUpTo(in, buffer.data(), chunk);
            writeAll(out, buffer.data(), got);
            position += got;
            ++counted;
            if (got < chunk)
                break; // the file shrank while it was read
            if (clock.elapsed() < nextCheck)
                continue;
            EventYield::yieldIfDue();
            if (activity.userActive()) {
                chunk = SmallChunk;
                for (int round = 0; round < 50; ++round) {
                    QThread::msleep(1);
                    EventYield::yieldIfDue();
                }
                nextCheck = clock.elapsed() + 50;
            } else {
                if (counted < 2)
                    chunk = std::max(SmallChunk, chunk - SmallChunk); // never 0: that would loop for ever
                else if (counted >= 256)
                    chunk = LargestChunk;
                else
                    chunk = (counted / 2) * SmallChunk;
                nextCheck = clock.elapsed() + 1000;
            }
            counted = 0;
            if (fctCopyMustStop(ctx, dest))
                return false;
        }
        while (position < length) { // the rest, up to the size the file had at the start
            const qint64 got = readUpTo(in, buffer.data(), std::min(qint64(buffer.size()), length - position));
            if (got == 0)
                break;
            writeAll(out, buffer.data(), got);
            position += got;
        }
        const int fd = out;
        out = -1;
        closeWritten(fd);
        return true;
    } catch (const QvError& error) {
        savedError = error;
        return false;
    }
}

// The streamed copy of source into work: read/write with the adaptive chunk. Throws QvError.
void fctCopyFileStreamed(AppContext& ctx, const QString& source, const QString& work, const QString& dest)
{
    ctx.run.stopAfterThisFile = false;
    ctx.run.abortThisCopy = false;
    refuseLockedSource(source, u"Can't open file!"_s);
    if (::access(nameOf(source).constData(), R_OK) != 0)
        throw QvError(ErrnoMap::toErrorNumber(errno), u"Can't open file!"_s);
    std::optional<QvError> savedError;
    if (!fctCopyFileData(ctx, source, work, dest, savedError)) {
        if (savedError)
            throw *savedError;
        throw QvError(QvErr::FailedStep, ctx.tr(u"Konnte nicht kopiert werden:"_s) + u' ' + source);
    }
}

// The name the tool writes to: dest + "_new(" + date + seconds since midnight + random number + ")".
QString toolTarget(AppContext& ctx, const QString& dest)
{
    const QDateTime now = ctx.clock.now();
    const QDate date = now.date();
    const int day = date.year() * 10000 + date.month() * 100 + date.day();
    const int seconds = now.time().msecsSinceStartOfDay() / 1000;
    const quint32 random = QRandomGenerator::global()->bounded(100000000u);
    return dest + u"_new("_s + QString::number(day) + QString::number(seconds) + QString::number(random) + u')';
}

// The last way: the tool vsscopy copies a file that another program holds open. Answers whether work now
// holds the copy. Throws QvError when the tool's result cannot be moved into place.
bool copyWithTool(AppContext& ctx, const QString& source, const QString& dest, PartFile& work)
{
    const QString target = toolTarget(ctx, dest);
    ShellOptions options;
    options.idlePriority = true;
    options.cancelCheck = [&ctx, &dest] { return fctCopyMustStop(ctx, dest); };
    ShellAndWait(AppFolders::toolsFolder() + u"vsscopy"_s, {source, target}, options);
    const QByteArray targetName = nameOf(target);
    if (ctx.run.abortThisCopy) {
        ::unlink(targetName.constData());
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(targetName.constData(), &st) == 0;
    const qint64 sourceSize = QFileInfo(source).size();
    if (!exists || (st.st_size == 0 && sourceSize != 0)) {
        if (exists)
            ::unlink(targetName.constData());
        return false;
    }
    try {
        work.replaceWith(target);
    } catch (const QvError& error) {
        ::unlink(targetName.constData());
        throw QvError(error.number(), u"Can't rename file"_s);
    }
    return true;
}

// The fallback chain after the kernel copy failed: the streamed copy, the plain copy, and for open files
// the tool. Answers whether work now holds the copy.
bool fctCopyFileFallback(AppContext& ctx, const QString& source, const QString& dest, PartFile& work,
                         bool allowOpenFiles, int failure)
{
    if (failure == QvErr::DiskFull)
        return false;
    try {
        fctCopyFileStreamed(ctx, source, work.path(), dest);
        return true;
    } catch (const QvError&) {
        if (ctx.run.abortThisCopy)
            return false;
    }
    // The file-system object's copy and the language's copy of the original are one and the same kernel
    // copy here.
    try {
        refuseLockedSource(source, u"Can't open file!"_s);
        FileCopy::copyFile(source, work.path());
        return true;
    } catch (const QvError&) {
    }
    if (!allowOpenFiles)
        return false;
    return copyWithTool(ctx, source, dest, work);
}

// What tells that a source changed: its identity, its size, and its modification and change times.
struct SourceStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const SourceStamp&) const = default;
};

// The stamp of a source; times (when given) receive its access and modification times.
SourceStamp stampOf(const QString& path, FileMetadata::Times* times = nullptr)
{
    struct stat st {};
    if (::stat(nameOf(path).constData(), &st) != 0)
        return {};
    if (times)
        *times = {st.st_atim, st.st_mtim};
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// After a failed replace: when the old copy was moved away (historized) for the new one, it goes back under its
// name, so that the backup keeps a current copy of the file. It is found by its inode, which a rename keeps.
void putBackMovedCopy(const QString& dest, const struct stat& old)
{
    struct stat now {};
    const QByteArray destName = nameOf(dest);
    if (::lstat(destName.constData(), &now) == 0)
        return;
    const QString folder = dest.left(dest.lastIndexOf(u'/') + 1);
    DirectoryReader reader(folder);
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        struct stat st {};
        if (::fstatat(reader.descriptor(), entry.rawName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_ino == old.st_ino && st.st_dev == old.st_dev) {
            renameNoReplace(folder + QFile::decodeName(entry.rawName), dest);
            return;
        }
    }
}

// The kernel copy of source into work. Throws QvError (21540 when cancelled).
void primaryCopy(AppContext& ctx, const QString& source, const QString& work, const QString& dest)
{
    const int in = openSource(source);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    if (isOpenFileLocked(in))
        throw QvError(SharingViolation,
                      u"The process cannot access the file because it is being used by another process"_s);
    const int out = openOrThrow(work, O_WRONLY); // new and empty: truncating would make ext4 flush it on close
    auto closeOut = qScopeGuard([out] { ::close(out); });
    if (!kernelCopy(ctx, in, out, dest))
        throw QvError(QvErr::UserCancelled, u"User cancelled"_s);
    closeOut.dismiss();
    closeWritten(out);
}
} // namespace

bool fctCopyMustStop(AppContext& ctx, const QString& destinationFile)
{
    RunState& run = ctx.run;
    if (!run.CancelRequested)
        subPauseBackup(ctx);
    if (!run.CancelRequested || !run.BackupRunning)
        return false;
    // Outside the backup mode a cancel aborts the copy; in the backup mode the user decides about the file
    // being written.
    if (run.RunMode == 0) {
        switch (ctx.ui.askCancelCopy(destinationFile)) {
        case CancelCopyChoice::Continue:
            run.CancelRequested = false;
            return false;
        case CancelCopyChoice::FinishFile:
            run.CancelRequested = false;
            run.stopAfterThisFile = true;
            return false;
        case CancelCopyChoice::DeleteFile:
            break;
        }
    }
    run.abortThisCopy = true;
    return true;
}

bool QS_FileCopy(AppContext& ctx, const QString& source, const QString& dest, bool allowOpenFiles,
                 const std::function<void()>& beforeReplace)
{
    if (!allowOpenFiles && fctIsFileLocked(source))
        throw QvError(QvErr::FileInUse, u"File is already in use!"_s);
    // A symbolic link or special file in the source's place is read by no way of copying.
    struct stat sourceEntry {};
    if (::lstat(nameOf(source).constData(), &sourceEntry) == 0 && !S_ISREG(sourceEntry.st_mode))
        throw ErrnoMap::systemError(S_ISLNK(sourceEntry.st_mode) ? ELOOP : EINVAL);
    ctx.run.lastDrive = MountTable::mediaRoot(dest);
    ctx.run.stopAfterThisFile = false;
    ctx.run.abortThisCopy = false;

    PartFile work(dest); // removed again unless it is put in place
    FileMetadata::Times sourceTimes;
    bool haveTimes = false;
    // A source that changes while it is read gives a copy of no version at all: the copy is made again, and a
    // file that keeps changing fails as being in use.
    for (int attempt = 1;; ++attempt) {
        // The source's times before the copy reads it and moves its access time.
        const SourceStamp before = stampOf(source, &sourceTimes);
        haveTimes = before.size >= 0;
        if (attempt > 1)
            ::truncate(nameOf(work.path()).constData(), 0);
        try {
            primaryCopy(ctx, source, work.path(), dest);
        } catch (const QvError& error) {
            if (ctx.run.abortThisCopy || error.number() == QvErr::UserCancelled)
                throw QvError(QvErr::UserCancelled, u"User cancelled"_s);
            const QvError failure(error.number(), QString::number(error.number()) + u" - "_s +
                                                      ctx.tr(u"Datei konnte nicht kopiert werden."_s));
            if (!fctCopyFileFallback(ctx, source, dest, work, allowOpenFiles, error.number())) {
                if (ctx.run.abortThisCopy)
                    throw QvError(QvErr::UserCancelled, u"User cancelled"_s);
                throw failure;
            }
        }
        if (stampOf(source) == before)
            break;
        if (attempt == ChangingSourceAttempts)
            throw QvError(SharingViolation, u"The file changed while it was being copied"_s);
    }

    // Mode, owner, ACL and extended attributes, then the times; failures do not fail the copy.
    FileMetadata::copySecurity(source, work.path());
    if (haveTimes)
        FileMetadata::setTimes(work.path(), sourceTimes);
    struct stat old {};
    const bool hadCopy = ::lstat(nameOf(dest).constData(), &old) == 0;
    if (beforeReplace) {
        work.checkFolder(); // the caller works on dest by its path
        beforeReplace();
    }
    try {
        work.putInPlace();
    } catch (const QvError&) {
        if (hadCopy)
            putBackMovedCopy(dest, old);
        throw;
    }
    if (ctx.run.stopAfterThisFile)
        ctx.run.CancelRequested = true;
    return true;
}
