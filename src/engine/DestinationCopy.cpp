#include "engine/DestinationCopy.h"

#include "engine/AppContext.h"
#include "engine/ArchiveState.h"
#include "engine/RunPause.h"
#include "engine/RunLeftovers.h"
#include "engine/RunProgressDisplay.h"
#include "engine/ShellAndWait.h"
#include "platform/AccessCheck.h"
#include "platform/AppFolders.h"
#include "platform/Descriptor.h"
#include "platform/ErrnoMap.h"
#include "platform/FileCopy.h"
#include "platform/FileLocks.h"
#include "platform/FileMetadata.h"
#include "platform/MountTable.h"
#include "platform/MovedCopy.h"
#include "platform/PartFile.h"
#include "platform/Reflink.h"
#include "platform/RemoveFile.h"
#include "platform/SourceFile.h"
#include "platform/UserActivity.h"
#include "platform/WriteAll.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr size_t KernelChunk = 4u << 20;       // per copy_file_range call, one progress call each
constexpr size_t WritebackAbove = 8u << 20;    // copied bytes after which a copy's writeback starts at once
constexpr qint64 PercentShownAbove = 20000000; // the per-file percentage only for large files
constexpr qint64 SmallChunk = 65536;
// Sources from this size on are cloned where the file system can. A smaller one is copied by a single kernel
// call that takes well under a millisecond, which leaves a writer little time to meet it half copied, while a
// clone has a fixed cost of its own (the file system writes back the source's dirty pages and records the
// shared blocks); and the many small files of a backup pay no extra system call for a clone that the
// destination refuses (ext4, tmpfs, another file system).
constexpr qint64 CloneFrom = 1 << 20;
constexpr qint64 LargestChunk = 16777216;

// A source that its owner holds locked is being written and cannot be read consistently.
void refuseLockedSource(const QString& source, const QString& description)
{
    if (isFileLocked(source))
        throw FileInUseError(description);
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
        m_ctx.run.progress.copyProgress(transferred);
        if (m_lastCall.elapsed() >= EventYield::IntervalMs) {
            m_lastCall.start();
            EventYield::yieldIfDue();
            showRunProgress(m_ctx); // the speed while a large file is copied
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
        return !copyMustStop(m_ctx, m_dest);
    }

private:
    AppContext& m_ctx;
    const QString& m_dest;
    QElapsedTimer m_lastCall;
    QElapsedTimer m_lastSecond;
};

// The kernel copy of the whole file (its size when it was opened) into the open, empty work file
// (copy_file_range, which clones where the filesystem can; read/write where the two files do not allow it). The
// holes of a sparse source stay holes. Answers false when cancelled.
bool kernelCopy(AppContext& ctx, int in, const struct stat& status, int out, const QString& dest)
{
    const qint64 size = status.st_size;
    CopyProgressRoutine progress(ctx, dest);
    if (!progress(size, 0))
        return false;
    // Never more than the size the file had at the start: a file that keeps growing cannot hold the copy for
    // ever (the change is seen afterwards and the copy made again).
    qint64 done = 0;
    return FileCopy::copyContent(in, out, size, FileCopy::isSparse(status), qint64(KernelChunk), dest,
                                 [&](qint64 offset, qint64 length) {
                                     // Large copies have their data written out while they are made, so that the
                                     // sync at the end of the item does not wait for all of it.
                                     if (done >= qint64(WritebackAbove))
                                         FileCopy::startWriteback(out, offset, length);
                                     done += length;
                                     return progress(size, offset + length);
                                 });
}

// The chunked data copy with throttling: the chunk adapts to the throughput of the last second while the
// user is idle, and the copy pauses briefly while they work. Answers false when cancelled or on an error,
// which is kept in savedError. work receives the data; the cancel dialog names dest.
bool copyFileData(AppContext& ctx, const QString& sourcePath, const QString& work, const QString& dest,
                  std::optional<QvError>& savedError)
{
    SourceFile source;
    OwnedDescriptor out;
    try {
        if (const int err = source.open(sourcePath))
            ErrnoMap::throwSystemError(err);
        const int in = source.fd();
        out = OwnedDescriptor(FileCopy::openTarget(work, 0600));
        const qint64 length = source.status().st_size;
        UserActivity& activity = UserActivity::alwaysIdle();
        qint64 chunk = SmallChunk;
        std::vector<char> buffer(size_t(std::min(length, LargestChunk)) + 1);
        QElapsedTimer clock;
        clock.start();
        qint64 nextCheck = 1000;
        qint64 counted = 0;
        qint64 position = 0;
        while (length > SmallChunk && position + chunk < length) {
            const qint64 got = FileCopy::readUpTo(in, buffer.data(), chunk);
            if (const int err = writeAll(out.get(), buffer.data(), got))
                ErrnoMap::throwSystemError(err);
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
            if (copyMustStop(ctx, dest))
                return false;
        }
        while (position < length) { // the rest, up to the size the file had at the start
            const qint64 got =
                FileCopy::readUpTo(in, buffer.data(), std::min(qint64(buffer.size()), length - position));
            if (got == 0)
                break;
            if (const int err = writeAll(out.get(), buffer.data(), got))
                ErrnoMap::throwSystemError(err);
            position += got;
        }
        // The data reaches the disk with the sync of the destination file system at the end of the item, not
        // per file.
        FileCopy::closeWritten(out.release());
        return true;
    } catch (const QvError& error) {
        savedError = error;
        return false;
    }
}

// The streamed copy of source into work: read/write with the adaptive chunk. Throws QvError.
void copyFileStreamed(AppContext& ctx, const QString& source, const QString& work, const QString& dest)
{
    ctx.run.stopAfterThisFile = false;
    ctx.run.abortThisCopy = false;
    refuseLockedSource(source, u"Can't open file!"_s);
    if (const int err = AccessCheck::readError(source))
        throw QvError(ErrnoMap::toErrorNumber(err), u"Can't open file!"_s);
    std::optional<QvError> savedError;
    if (!copyFileData(ctx, source, work, dest, savedError)) {
        if (savedError)
            throwTyped(*savedError);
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

// The last way: the tool vsscopy copies a file that another program holds open, waiting for a writer's lock
// at most the run's lock wait; a cancel ends the tool. Answers whether work now holds the copy. Throws QvError
// when the tool's result cannot be moved into place.
bool copyWithTool(AppContext& ctx, const QString& source, const QString& dest, PartFile& work)
{
    const QString target = toolTarget(ctx, dest);
    ShellOptions options;
    options.idlePriority = true;
    options.cancelCheck = [&ctx, &dest] { return copyMustStop(ctx, dest); };
    shellAndWait(AppFolders::toolsFolder() + u"vsscopy"_s, {source, target, QString::number(ctx.run.lockWaitSeconds)},
                 options);
    if (ctx.run.abortThisCopy) {
        // The ended tool leaves its part file beside the target; no process holds it any more.
        RunLeftovers::remove(QFileInfo(dest).path());
        removeFile(target);
        return false;
    }
    const QFileInfo result(target);
    const bool exists = result.exists();
    const qint64 sourceSize = QFileInfo(source).size();
    if (!exists || (result.size() == 0 && sourceSize != 0)) {
        if (exists)
            removeFile(target);
        return false;
    }
    try {
        work.replaceWith(target);
    } catch (const QvError& error) {
        removeFile(target);
        throwTyped(QvError(error.number(), u"Can't rename file"_s));
    }
    return true;
}

// The fallback chain after the kernel copy failed: the streamed copy, the plain copy, and for open files
// the tool. Answers whether work now holds the copy.
bool copyFileFallback(AppContext& ctx, const QString& source, const QString& dest, PartFile& work, bool allowOpenFiles,
                      int failure)
{
    if (failure == QvErr::DiskFull)
        return false;
    try {
        copyFileStreamed(ctx, source, work.path(), dest);
        return true;
    } catch (const QvError&) {
        if (ctx.run.abortThisCopy)
            return false;
    }
    // The file-system object's copy and the language's copy of the original are one and the same kernel
    // copy here.
    try {
        refuseLockedSource(source, u"Can't open file!"_s);
        FileCopy::copyFile(source, work.path(), [](qint64, qint64) {
            EventYield::yieldIfDue();
            return true;
        });
        return true;
    } catch (const QvError&) {
    }
    if (!allowOpenFiles)
        return false;
    return copyWithTool(ctx, source, dest, work);
}

// The copy of the open source into the part file: a clone where the file system can make one, else the kernel
// copy. A failing close of the written descriptor (a deferred write error) fails the copy: a duplicate of the part
// file's descriptor is written and closed, as the part file itself stays open and locked until it is in place.
// Answers whether the part file is a clone, a copy of one moment. Throws QvError (RunCancelledError when cancelled).
bool primaryCopy(AppContext& ctx, const SourceFile& in, const PartFile& work, const QString& dest)
{
    if (isOpenFileLocked(in.fd()))
        throw FileInUseError(u"The process cannot access the file because it is being used by another process"_s);
    if (in.status().st_size >= CloneFrom && Reflink::cloneInto(work.descriptor(), in.fd()))
        return true;
    OwnedDescriptor out(work.duplicateDescriptor());
    if (!kernelCopy(ctx, in.fd(), in.status(), out.get(), dest))
        throw RunCancelledError();
    FileCopy::closeWritten(out.release());
    return false;
}

} // namespace

bool copyMustStop(AppContext& ctx, const QString& destinationFile)
{
    RunState& run = ctx.run;
    if (!run.cancelRequested)
        pauseBackup(ctx);
    if (!run.cancelRequested || !run.backupRunning)
        return false;
    // Outside the backup mode a cancel aborts the copy; in the backup mode the user decides about the file
    // being written.
    if (run.runMode == RunMode::Backup && !run.cancelWithoutQuestion) {
        switch (ctx.ui.askCancelCopy(destinationFile)) {
        case CancelCopyChoice::Continue:
            run.cancelRequested = false;
            return false;
        case CancelCopyChoice::FinishFile:
            run.cancelRequested = false;
            run.stopAfterThisFile = true;
            return false;
        case CancelCopyChoice::DeleteFile:
            break;
        }
    }
    run.abortThisCopy = true;
    return true;
}

bool copyToDestination(AppContext& ctx, const QString& source, const QString& dest, bool allowOpenFiles,
                       const std::function<void()>& beforeReplace, bool clearArchiveBit)
{
    // The source is read and described through one descriptor; a source that cannot be opened still goes
    // through the other ways of copying, which report why it cannot be read.
    SourceFile in;
    int openError = in.open(source);
    if (!allowOpenFiles && in.isOpen() && isOpenFileLocked(in.fd()))
        throw FileInUseError(u"File is already in use!"_s, QvErr::FileInUse);
    ctx.run.lastDrive = MountTable::mediaRoot(dest);
    ctx.run.stopAfterThisFile = false;
    ctx.run.abortThisCopy = false;

    PartFile work(dest); // removed again unless it is put in place
    FileMetadata::Times sourceTimes;
    bool haveTimes = false;
    // A source that changes while it is read gives a copy of no version at all: the copy is made again, and a
    // file that keeps changing fails. A change shows in the source's size, modification or change time; a
    // write through a shared memory mapping moves the times only when it first touches a page after that page
    // was written back (or at msync), so further writes to a page that is already dirty go unseen until the next
    // writeback, and on tmpfs such writes never move them. Only a clone is certain to be of one moment.
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            openError = in.open(source);
            work.empty();
        }
        // The source's times before the copy reads it and moves its access time.
        const SourceStamp before = in.isOpen() ? stampOf(in.status()) : stampOf(source);
        if (in.isOpen()) {
            sourceTimes = {in.status().st_atim, in.status().st_mtim};
            haveTimes = true;
        } else {
            haveTimes = FileMetadata::readTimes(source, sourceTimes);
        }
        bool cloned = false;
        try {
            if (openError != 0)
                ErrnoMap::throwSystemError(openError);
            cloned = primaryCopy(ctx, in, work, dest);
        } catch (const RunCancelledError&) {
            throw RunCancelledError();
        } catch (const QvError& error) {
            if (ctx.run.abortThisCopy)
                throw RunCancelledError();
            const QvError failure(error.number(), QString::number(error.number()) + u" - "_s +
                                                      ctx.tr(u"Datei konnte nicht kopiert werden."_s));
            if (!copyFileFallback(ctx, source, dest, work, allowOpenFiles, error.number())) {
                if (ctx.run.abortThisCopy)
                    throw RunCancelledError();
                throwTyped(failure);
            }
        }
        if (cloned || (in.isOpen() ? !in.changedSinceOpen() : stampOf(source) == before))
            break;
        if (attempt == ChangingSourceAttempts)
            throw QvError(SourceChangedWhileCopied, u"The file changed while it was being copied"_s);
    }

    // Mode, owner, ACL and extended attributes, then the times; failures do not fail the copy.
    if (in.isOpen())
        FileMetadata::copySecurity(in.fd(), in.status(), work.descriptor());
    else
        FileMetadata::copySecurity(source, work.path());
    if (haveTimes)
        FileMetadata::setTimes(work.descriptor(), sourceTimes);
    struct stat old {};
    const bool hadCopy = work.placeStatus(old);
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
    if (clearArchiveBit) {
        if (in.isOpen())
            ArchiveState::clear(ctx, source, in.status());
        else
            ArchiveState::clear(ctx, source);
    }
    if (ctx.run.stopAfterThisFile)
        ctx.run.cancelRequested = true;
    return true;
}
