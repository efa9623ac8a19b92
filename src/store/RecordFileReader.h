#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class RecordsetColumns;
class Translator;

// Parses a record file held in memory. Every size taken from the file is checked against the file's length
// before it is used, so a damaged file gives an error and never a large allocation.
class RecordFileReader {
public:
    struct ColumnEntry {
        QString name;
        qint32 definedSize = 0;
        qint32 dataType = 0;
    };

    RecordFileReader(const QByteArray& content, Translator& tr);

    // Throws QvError 8027 when the file does not start with the identifier (padded or cut to 3 bytes).
    void checkIdentifier(const QByteArray& identifier) const;
    // The format version. Throws QvError 8027 when the file ends before it.
    float version() const;
    // The column directory. Throws QvError 8027 when the header or the directory is damaged.
    QList<ColumnEntry> directory() const;
    // Appends the rows after the directory to columns (made from the directory, which was read before), in
    // their order and types. Throws QvError 8000 for an unknown type code and for a row cut short by the end of
    // the file (the complete rows before it are appended), 8027 when bytes are left that no row can take.
    void readRows(RecordsetColumns& columns) const;

private:
    qint64 columnCount() const;

    const QByteArray& m_bytes;
    Translator& m_tr;
};
