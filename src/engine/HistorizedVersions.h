#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class AppContext;
struct RunState;

// Historized copies: before a changed file overwrites its copy in the backup, the copy is renamed to
// stem + "_" + stamp + letters + extension, the stamp being the copy's own modification time in the general
// date format with the characters a file name cannot hold turned into "-" (Bericht_15.03.2024 14-30-05.docx).
// A name that would not fit in a file name (255 bytes) keeps the start of its stem, followed by "~" and eight hex
// digits of a digest of the whole name, before the "_" (an extension too long to keep is dropped).
// Restore, check and clean-up find the versions again by these names.

// The path with text inserted before the extension of its file name (after the name when it has none).
QString insertBeforeExtension(const QString& fileName, const QString& text);

// The stamp of a copy last changed at modified: "15.03.2024 14-30-05", the date alone at midnight.
QString historizedStamp(const QDateTime& modified);

// Renames the copy at destPath to its historized name; nothing when there is no copy or the path lies on the
// remote backup area. Throws QvError 8000 "Fehler bei der Versionierung von <path>" when the copy cannot be
// renamed; the copy then stays untouched.
void historizeFile(AppContext& ctx, const QString& destPath); // throws QvError

// The patterns of the setting "FTVersioning": blanks removed, split at ";".
QStringList alwaysHistorizedTypesFromSetting(const QString& ftVersioning);

// The file name matches one of the run's always-historized patterns (RunState::alwaysHistorizedTypes),
// compared in lower case.
bool mustBeHistorizedGlobally(const RunState& run, const QString& fileName);

// The path ("/" + name for a bare name) is a historized copy. plainName receives the name it was historized
// from (its shortened form for a shortened name), also when the answer is false (the stamp part is then no date).
bool isHistorizedCopyName(const QString& path, QString* plainName = nullptr);

// The copy of a file that was current at date: the file itself, its ".zip" twin or one of their historized
// copies, whichever was changed last not after date (the twin's only where the ".zip" of the two is a packed copy,
// PackedCopyMark); empty when there is none. Throws QvError when the
// time of the file itself cannot be read (53 when it does not exist).
QString versionAtDate(const QString& filePath, const QDateTime& date); // throws QvError
