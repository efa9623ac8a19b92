#pragma once

#include <QFile>
#include <QString>

// Files that only their user may read (a log that names every file backed up): created with mode 0600 from
// the first byte. An existing file keeps the mode its user gave it.
namespace UserOnlyFile {
// Opens path into file for appending, creating it 0600; false when it cannot be opened.
bool openForAppend(QFile& file, const QString& path);
} // namespace UserOnlyFile
