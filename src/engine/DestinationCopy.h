#pragma once

#include "util/ErrorNumbers.h"

#include <QString>
#include <functional>

class AppContext;

// The error number of a source that changed each time it was copied.
inline constexpr int SourceChangedWhileCopied = QvErr::SourceChanged;
// How often a source that changes while it is read is copied (or packed) before it fails with that error.
inline constexpr int ChangingSourceAttempts = 3;

// Copies source to dest on a local or mounted destination, with progress, pause and cancel, and gives the
// copy the source's times, mode, owner, ACL and extended attributes. The copy is written to a temporary
// file beside dest (".qvb-XXXXXX.part") and renamed over dest only when it is complete: a cancel, an error or
// a crash never leaves a partial file under dest's name (the sync of the destination at the end of the item
// makes the copies durable). beforeReplace runs just before that rename (the caller historizes the old copy
// there); when it throws, dest stays as it was.
// A large source on the part file's file system is cloned where the file system can (btrfs, XFS): the copy is
// of one moment, also while the source is written through a memory mapping. Any other copy is compared with
// the source's size, modification and change times before and after it and made again when they differ; a
// source that changed each time it was copied fails with SourceChangedWhileCopied.
// When the kernel copy fails, the streamed copy and the plain copy are tried; with allowOpenFiles the last
// way is the tool vsscopy, which copies a file that another program holds locked once the lock is gone, waiting
// at most the run's lockWaitSeconds (a cancel ends the wait). A source held locked counts as in use (error 32)
// for every way but the tool. A source is never read through a symbolic link, nor when it is no regular file.
// When dest cannot take the new copy after beforeReplace moved the old one away, the old one comes back under
// dest. With clearArchiveBit the source is recorded as archived once its copy is in place, in the version that
// was copied.
// Returns true. Throws FileInUseError (9002 a locked source without allowOpenFiles, else 32), RunCancelledError,
// DiskFullError, else QvError with the failure's number and "<number> - Datei konnte nicht kopiert werden.".
bool copyToDestination(AppContext& ctx, const QString& source, const QString& dest, bool allowOpenFiles,
                       const std::function<void()>& beforeReplace = {}, bool clearArchiveBit = false);

// The cancel test of a running copy to destinationFile: waits while the run is paused. When the user asked
// to cancel a backup run, the cancel dialog decides: go on (the cancel is withdrawn), finish this file and
// then stop, or abort this copy (answers true). A cancel of a check or other run aborts the copy at once.
bool copyMustStop(AppContext& ctx, const QString& destinationFile);
