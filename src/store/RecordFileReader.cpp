/*
 * Reads a record file from bytes held in memory, in the order checkIdentifier, version, directory,
 * readRows. The header fields sit at fixed offsets: the identifier, a version float, a column
 * count at 207 and the 44-byte directory entries from 211. The rows follow the directory without
 * separators, each field taking fieldWidth bytes. Each method compares lengths with the buffer
 * before it reads.
 */
#include "store/RecordFileReader.h"

#include "store/RecordFileCodec.h"
#include "store/RecordsetColumns.h"
#include "store/Translator.h"

using namespace RecordFileCodec;

// m_bytes is a reference, so content must outlive the reader.
RecordFileReader::RecordFileReader(const QByteArray& content, Translator& tr) : m_bytes(content), m_tr(tr) {}

void RecordFileReader::checkIdentifier(const QByteArray& identifier) const
{
    if (m_bytes.size() < IdentifierSize || m_bytes.first(IdentifierSize) != identifierBytes(identifier))
        throw notCompatible(m_tr);
}

float RecordFileReader::version() const
{
    if (m_bytes.size() < VersionOffset + 4)
        throw notCompatible(m_tr);
    return readFloat(m_bytes.constData() + VersionOffset);
}

QList<RecordFileReader::ColumnEntry> RecordFileReader::directory() const
{
    // 211 bytes are needed before the 4-byte count at 207 can be read.
    if (m_bytes.size() < DirectoryOffset)
        throw notCompatible(m_tr);
    const qint64 count = columnCount();
    // The count is limited by the bytes left after the header: a 299-byte file allows at most two
    // entries (88 / 44), so reserve never asks for more than the file can hold.
    if (count < 0 || count > (m_bytes.size() - DirectoryOffset) / DirectoryEntrySize)
        throw notCompatible(m_tr);

    QList<ColumnEntry> entries;
    entries.reserve(count);
    const char* entry = m_bytes.constData() + DirectoryOffset;
    for (qint64 i = 0; i < count; ++i, entry += DirectoryEntrySize) {
        ColumnEntry column;
        column.name = readText(entry, ColumnNameSize).trimmed();
        column.definedSize = readInt32(entry + ColumnNameSize);
        column.dataType = readInt32(entry + ColumnNameSize + 4);
        if (column.definedSize < 0)
            throw notCompatible(m_tr);
        entries.append(column);
    }
    return entries;
}

qint64 RecordFileReader::columnCount() const
{
    return readInt32(m_bytes.constData() + ColumnCountOffset);
}

void RecordFileReader::readRows(RecordsetColumns& columns) const
{
    const qsizetype size = m_bytes.size();
    const char* data = m_bytes.constData();
    QList<QVariant> row;
    row.reserve(columns.columns.size());
    // columnCount is read here without a length check; directory() must already have accepted the
    // header.
    qsizetype pos = DirectoryOffset + DirectoryEntrySize * columnCount();
    while (pos < size && !columns.columns.isEmpty()) {
        row.clear();
        qsizetype next = pos;
        for (const auto& column : std::as_const(columns.columns)) {
            if (next >= size)
                break;
            const qint64 width = fieldWidth(column->dataType, column->definedSize);
            if (width < 0)
                throw unexpectedFieldType(m_tr);
            if (width > size - next)
                break;
            row.append(readValue(column->dataType, data + next, width));
            next += width;
        }
        // Values go into a temporary row first, so every column keeps the same length. The
        // reported row number is the number of complete rows plus one.
        if (row.size() < columns.columns.size()) // the file was cut short: the row's item is lost, never silently
            throw damagedRow(m_tr, columns.columns.first()->data.size() + 1);
        // Without this check, a row of zero-width fields (VarChar columns of size 0 only) would
        // never advance pos, and the loop would never end.
        if (next == pos) // rows of zero width: the bytes left can belong to no row
            throw notCompatible(m_tr);
        for (qsizetype i = 0; i < row.size(); ++i)
            columns.columns[i]->data.append(row[i]);
        pos = next;
    }
}
