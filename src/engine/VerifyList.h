#pragma once

#include "platform/TemporaryAppendFile.h"

#include <QString>
#include <optional>

class BackupFile;

// The list of files a verifying run wrote, checked after the run: a temporary file ("qvb" prefix) of
// records, each the byte count less one as a 32-bit little-endian number followed by the UTF-8 object text
// of the BackupFile. Passwords are not written into it: the check takes the run's password again.
class VerifyList {
public:
    // Creates the empty list file. Throws QvError (errno mapped).
    VerifyList();
    ~VerifyList(); // closes and deletes the file
    VerifyList(const VerifyList&) = delete;
    VerifyList& operator=(const VerifyList&) = delete;

    // Appends the file's record. Throws QvError (errno mapped) when it cannot be written.
    void append(const BackupFile& file);

    // Reading from the start: rewind(), then next() until it answers nothing. A record cut short, one with an
    // impossible length and a read that fails end the reading early: atEnd() tells whether every record
    // appended was read.
    void rewind();
    std::optional<QString> next();
    bool atEnd() const { return m_readPosition == size(); }
    qint64 position() const { return m_readPosition; }
    qint64 size() const { return m_file.size(); }
    const QString& path() const { return m_file.path(); }

private:
    TemporaryAppendFile m_file;
    qint64 m_readPosition = 0;
};
