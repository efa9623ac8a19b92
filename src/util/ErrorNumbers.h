#pragma once

// Every error number the program throws, compares or shows. The numbers are stored in the failed-file lists
// and shown to the user in messages: keep their values. System errors (errno) reach this table through
// platform/ErrnoMap.
namespace QvErr {
inline constexpr int AccessDenied = 5;                   // no permission to read or write
inline constexpr int SharingViolation = 32;              // another process holds the file locked
inline constexpr int LockViolation = 33;                 // part of the file is locked by another process
inline constexpr int BadFileName = 52;                   // no file name given
inline constexpr int NotFound = 53;                      // the file or folder does not exist
inline constexpr int FileAlreadyOpen = 55;               // the file is open in this program
inline constexpr int FileAlreadyExists = 58;             // a file of that name exists and may not be replaced
inline constexpr int DiskFullOld = 61;                   // disk full, the older number some callers still give
inline constexpr int PermissionDenied = 70;              // access refused to the file
inline constexpr int DiskFull = 112;                     // no space left on the destination (or over quota)
inline constexpr int DuplicateKey = 457;                 // an exclusion listed twice
inline constexpr int FailedStep = 8000;                  // a step failed; the description says why
inline constexpr int NotAValidDrive = 8074;              // a job's destinations cannot be pointed at this place
inline constexpr int NotCompatible = 8027;               // a file or folder the program cannot use
inline constexpr int FreeSpaceUnknown = 8098;            // the free space of a place could not be read
inline constexpr int VerifyProblem = 8421;               // a copy differs from its source or cannot be read
inline constexpr int FileInUse = 9002;                   // the source is open and open files are not copied
inline constexpr int NewerVersion = 9005;                // a file written by a newer version of the program
inline constexpr int FileExists = 9816;                  // an extracted file would replace an existing one
inline constexpr int SourceChanged = 9832;               // the source kept changing while it was copied
inline constexpr int ArchiveAborted = 11103;             // the archive component stopped at the user's cancel
inline constexpr int ArchiveSaveFailed = 12027;          // the archive component could not write the archive
inline constexpr int ArchiveWrongPassword = 13009;       // the password does not open the packed entry
inline constexpr int UserCancelled = 21540;              // the user cancelled the run or the copy
inline constexpr int PasswordMissing = int(0x813668B9u); // a packed copy needs a password and none was given
} // namespace QvErr
