#pragma once

#include <QByteArray>
#include <QString>

// A temporary file of this process (TempFiles) that data is appended to and read back from at any offset;
// removed when the object goes.
class TemporaryAppendFile {
public:
    // Creates the empty file. Throws QvError (errno mapped).
    TemporaryAppendFile();
    ~TemporaryAppendFile();
    TemporaryAppendFile(const TemporaryAppendFile&) = delete;
    TemporaryAppendFile& operator=(const TemporaryAppendFile&) = delete;

    const QString& path() const { return m_path; }
    qint64 size() const { return m_size; }
    // Appends data with one write. A write in part is cut off again, so that the file keeps whole appends only.
    // Throws QvError (errno mapped; ENOSPC for a write in part).
    void append(const QByteArray& data);
    // Reads exactly length bytes at offset; false when the file ends before, or a read fails.
    bool readAt(char* data, qint64 length, qint64 offset) const;

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
};
