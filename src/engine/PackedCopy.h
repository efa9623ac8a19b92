#pragma once

#include <functional>

class AppContext;
class BackupFile;

// Writes the packed copy of one file: a zip archive holding exactly that file, its entry named after the
// source's file name and protected with the run's encryption password (AES-256) when the file is to be
// encrypted. Like a plain copy the archive is written under a temporary name and takes the copy's place only
// when complete; historize runs just before that (the caller historizes the old copy there). The archive carries the
// mark of packed copies (PackedCopyMark) and gets the times and attributes the source had when it was opened; a
// source that changed while it was packed is packed again, and one that changed each time fails with
// SourceChangedWhileCopied, the old copy untouched. The source is read through one descriptor, never through a
// symbolic link. Temporary copies of the source are added to the file's temporary files.
// Throws FileInUseError (9002) for a locked source without open-file copies, RunCancelledError (the password
// question included), DiskFullError, else QvError: 8000 an unreadable source, else the failure's number and text.
void writePackedCopy(AppContext& ctx, BackupFile& file, const std::function<void()>& historize);
