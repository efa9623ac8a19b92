#pragma once

#include <QByteArray>
#include <QString>

// One input of each fuzz target. Each answers what went wrong (empty when nothing did); a crash, a hang or a
// sanitizer report is a fault as well. The fuzzers abort on an answer, the regression test replays the saved
// inputs of tests/data/fuzz/<target>/ through the same functions.
namespace FuzzInputs {
// The record file reader: the bytes as a job file. A damaged file gives a QvError, never a crash or a huge
// allocation; a file that loads is saved again, and what the program wrote must load again.
QString recordFile(const QByteArray& data);

// The settings store: the bytes as a .reg file; what it reads, written and read again, must come back the same.
// Then the bytes split at NULs as a key, a value name and a text: stored in a new file, the text must read back
// alone and unchanged (or not be stored at all).
QString registryHive(const QByteArray& data);

// The language loader: the bytes up to the first NUL are origin.txt, the rest the language file. Every
// master line is translated with arguments; the texts must stay bounded.
QString languageFile(const QByteArray& data);

// The path-variable expander: the first four bytes choose "now", the bytes up to the next NUL are a
// destination below a folder whose "variables.backupinfo" holds the rest. Source and destination are
// expanded in a backup run; the result must stay bounded.
QString pathVariables(const QByteArray& data);

// The pop-up menu text, the bytes read as UTF-8 and as Latin-1: numbers outside the menu choose nothing, an
// entry chooses its key or its caption without "&" and the tab part, and the entries written out again as
// menu text read back the same.
QString popupMenu(const QByteArray& data);

// The check of a packed copy: the bytes are the archive in a folder of its own. Its first entry is read,
// unpacked without and with a password under a name the program chooses and under its stored name, hashed,
// checked against a source of the entry's name and put through the change test. An encrypted entry never
// unpacks without a password, nor any entry to more than its declared size; a copy that unpacks to its source
// passes the check; nothing appears outside the folders the program was given, and no temporary file stays
// behind.
QString zipCheck(const QByteArray& data);
} // namespace FuzzInputs
