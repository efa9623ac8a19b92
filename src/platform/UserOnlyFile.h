#pragma once

#include <QFile>
#include <QString>

class ConfinedFolder;

// Files that only their user may read (a log that names every file backed up): created with mode 0600 from
// the first byte. An existing file keeps the mode its user gave it.
namespace UserOnlyFile {
// Opens the file name in folder into file for appending, creating it 0600. What is at name is never followed or
// waited on: a symbolic link, anything but a regular file, and an existing file with other hard links (it may be any
// file of the system) or of another user are refused. Answers 0, or the errno why it could not be opened (ELOOP for
// a link, EPERM for a file that is not this user's own).
int openForAppend(QFile& file, const ConfinedFolder& folder, const QString& name);
} // namespace UserOnlyFile
