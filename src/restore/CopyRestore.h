#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class ConfinedFolder;

// What became of one copy.
struct RestoredCopy {
    bool restored = false; // false: skipped without error (no version at the date, a historized copy with a date)
    QString name;          // the name written in the target folder
};

// Brings one copy of the backup back (BackupFile.RestoreTo): the copy copyName in the folder from is written
// into the folder to, under its own name.
// - date: the version current at that moment is restored instead (the copy itself, its ".zip" twin or one of their
//   historized copies, by their modification times); a historized copy is skipped itself, and so is a file
//   without a version at or before the date. A ".zip" name whose chosen version is no zip loses its ".zip".
// - A ".zip" copy that this program packed (PackedCopyMark: its mark, or for copies packed before the mark its times
//   while no plain copy of the file lies beside it) holding exactly one entry that is the packed file (its name +
//   ".zip" is the name, case ignored, a "?" in the name matching any character; or the copy is historized and the
//   name ends with the entry's name) is unpacked, with password, under the name without ".zip"; any other zip is
//   restored as the file it is. Without a date, a ".zip" beside a plain copy of the name without ".zip" is unpacked
//   only when it is marked and not older than that copy. The entry's stored name is never used as a path.
// - A symbolic link in the backup is restored as a link with the same target text; nothing is read through it.
// The file is written as a part file beside its place and renamed onto it only when complete, with the copy's
// times, mode, owner (when permitted), ACL and extended attributes, never the archive stamp.
// Throws QvError: 9816 "File exists already!" when something is at the name and overwrite is false (it stays
// untouched), 13009 when the password does not open the copy (nothing is left behind), else the failure's
// number and text. result.name is the name in the target folder also when 9816 is thrown.
void restoreCopy(const ConfinedFolder& from, const QString& copyName, const ConfinedFolder& to, const QString& password,
                 bool overwrite, const std::optional<QDateTime>& date, RestoredCopy& result);

// Gives a folder the restore made (0700 while its content was restored) the owner, mode, ACLs, extended attributes
// and times of its folder from in the backup, as a backup run gave them: where the owner cannot be taken it stays
// 0700 without ACLs (FileMetadata::copyFolderSecurity). Throws QvError when either folder cannot be opened.
void finishRestoredFolder(const ConfinedFolder& from, const ConfinedFolder& made);
