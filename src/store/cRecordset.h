#pragma once

#include "store/cRecordsetColumn.h"
#include "store/cRecordsetColumns.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class StoreContext;
class Translator;

// An in-memory table with named, typed columns and a 1-based cursor, loaded from and saved to one record
// file: identifier (3 bytes), version (float), 200 reserved bytes, column count, 44-byte column directory
// entries, then the rows with no count and no end marker. Every column holds one field per row.
class cRecordset {
public:
    cRecordset();

    // Adds a column with one field per existing row set to defaultValue; for an existing name (any case) only
    // the type, size and default change and the values stay.
    void AppendColumn(const QString& name, qint32 dataType, qint32 definedSize, const QVariant& defaultValue = {});
    // Appends a row of fields without value and moves to it.
    void AddNew();
    // Removes the current row; the position then names the following row (or Eof). Nothing outside the rows.
    void Delete();

    // The value of the current row; throws QvError 8000 "End of File" at Eof. An unknown column gives null;
    // before the first row the column's DefaultValue.
    QVariant Fields(const QString& column) const;
    // Stores a value into the current row; an unknown column or a position outside the rows is ignored.
    void setFields(const QString& column, const QVariant& value);

    qint32 RecordCount() const;
    bool Bof() const { return m_position <= 0; }
    bool Eof() const { return m_position > RecordCount(); }
    void MoveFirst() { m_position = 1; }
    void MoveLast() { m_position = RecordCount(); }
    void MoveNext();
    void MovePrevious();
    qint32 AbsolutePosition() const { return m_position; }
    void setAbsolutePosition(qint32 position) { m_position = position; }

    // "Column=value": moves forward from the current row (row 1 when at Bof) to the first row whose value's
    // text form equals value exactly; Eof when none. Without "=" nothing happens. Throws QvError 8000 for an
    // unknown column.
    void Find(const QString& criterion);

    // The column's DefaultValue, else the zero value of its type (no value for dates and unknown columns).
    QVariant ColumnDefaultValue(const QString& column) const;

    // A second cursor over the same columns, at row 1: changes through either are seen by both.
    std::unique_ptr<cRecordset> Clone() const;
    // Makes this cursor use the given column list.
    void Clone(std::shared_ptr<cRecordsetColumns> columns);

    // Replaces the content with the file's (the columns of clones made before stay as they were). Throws
    // QvError: 8027 identifier differs or damaged file, 9005 newer version declined (the question goes through
    // ShowMessage of ctx), 8000 unknown type code or a row cut short by the end of the file, system errors
    // (errno mapped).
    void OpenFile(const QString& fileName, const QByteArray& fileId, float version, StoreContext& ctx);
    // Writes the whole table to a temporary file beside fileName and renames it into place. Throws QvError:
    // 8000 unknown type code (nothing written), system errors (errno mapped).
    void SaveFile(const QString& fileName, const QByteArray& fileId, float version, Translator& tr) const;

    QStringList columnNames() const;
    const std::shared_ptr<cRecordsetColumns>& columnList() const { return m_columns; }

    // The text form of a value as Find and the number conversions see it: numbers plain (shortest form, "."
    // decimal), booleans "True"/"False", dates in the general date format, no value "".
    static QString textForm(const QVariant& value);

private:
    std::shared_ptr<cRecordsetColumns> m_columns;
    qint32 m_position = 1;
};
