/*
 * Turns a column list into the bytes of a record file in two passes. The first pass checks type
 * codes and sums the width of one row. The second appends the header, the directory and then the
 * rows into one buffer that was reserved up front.
 */
#include "store/RecordFileWriter.h"

#include "store/RecordFileCodec.h"
#include "store/RecordsetColumns.h"

using namespace RecordFileCodec;

namespace RecordFileWriter {

QByteArray serialize(const RecordsetColumns& columns, const QByteArray& identifier, float version, Translator& tr)
{
    const QList<std::shared_ptr<RecordsetColumn>>& list = columns.columns;
    // The row count comes from the first column alone; with no columns only the header and an
    // empty directory are written.
    const qsizetype rows = list.isEmpty() ? 0 : list.first()->data.size();
    QList<qint64> widths;
    qint64 rowWidth = 0;
    for (const auto& column : list) {
        if (rows > 0 && !RsType::isKnown(column->dataType)) // only values need a known type
            throw unexpectedFieldType(tr);
        widths.append(fieldWidth(column->dataType, column->definedSize));
        // qMax keeps a negative field width from shrinking the reserved size.
        rowWidth += qMax<qint64>(widths.last(), 0);
    }

    QByteArray out;
    // For example, 2 columns of widths 4 and 8 over 10 rows reserve DirectoryOffset + 2 ×
    // DirectoryEntrySize + 120 bytes.
    out.reserve(DirectoryOffset + DirectoryEntrySize * list.size() + rowWidth * rows);
    out.append(identifierBytes(identifier));
    appendFloat(out, version);
    out.append(ReservedSize, '\0');
    appendInt32(out, static_cast<qint32>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        out.append(textField(list[i]->name, ColumnNameSize));
        // A negative size would make the file unreadable; a text column of that size takes 0 bytes anyway.
        appendInt32(out, qMax<qint32>(list[i]->definedSize, 0));
        appendInt32(out, list[i]->dataType);
    }
    // Rows are written field by field in directory order, with no row count and no end marker.
    for (qsizetype row = 0; row < rows; ++row) {
        for (qsizetype i = 0; i < list.size(); ++i)
            appendValue(out, list[i]->dataType, widths[i], list[i]->data.value(row));
    }
    return out;
}

} // namespace RecordFileWriter
