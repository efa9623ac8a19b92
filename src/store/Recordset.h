#pragma once

#include "store/RecordsetColumn.h"
#include "store/RecordsetColumns.h"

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
class Recordset {
public:
    Recordset();

    // Adds a column with one field per existing row set to defaultValue; for an existing name (any case) only
    // the type, size and default change and the values stay.
    void appendColumn(const QString& name, qint32 dataType, qint32 definedSize, const QVariant& defaultValue = {});
    // Appends a row of fields without value and moves to it.
    void addNew();
    // Removes the current row; the position then names the following row (or Eof). Nothing outside the rows.
    void deleteRow();

    // The value of the current row; throws QvError 8000 "End of File" at Eof. An unknown column gives null;
    // before the first row the column's DefaultValue.
    QVariant field(const QString& column) const;
    // Stores a value into the current row; an unknown column or a position outside the rows is ignored.
    void setField(const QString& column, const QVariant& value);

    qint32 recordCount() const;
    bool bof() const { return m_position <= 0; }
    bool eof() const { return m_position > recordCount(); }
    void moveFirst() { m_position = 1; }
    void moveLast() { m_position = recordCount(); }
    void moveNext();
    void movePrevious();
    qint32 absolutePosition() const { return m_position; }
    void setAbsolutePosition(qint32 position) { m_position = position; }

    // "Column=value": moves forward from the current row (row 1 when at Bof) to the first row whose value's
    // text form equals value exactly; Eof when none. Without "=" nothing happens. Throws QvError 8000 for an
    // unknown column.
    void find(const QString& criterion);

    // The column's DefaultValue, else the zero value of its type (no value for dates and unknown columns).
    QVariant columnDefaultValue(const QString& column) const;

    // A second cursor over the same columns, at row 1: changes through either are seen by both.
    std::unique_ptr<Recordset> clone() const;
    // Makes this cursor use the given column list.
    void clone(std::shared_ptr<RecordsetColumns> columns);

    // Replaces the content with the file's (the columns of clones made before stay as they were). Throws
    // QvError: 8027 identifier differs or damaged file, 9005 newer version declined (the question goes through
    // showMessage of ctx), 8000 unknown type code or a row cut short by the end of the file, system errors
    // (errno mapped).
    void openFile(const QString& fileName, const QByteArray& fileId, float version, StoreContext& ctx);
    // Writes the whole table to a temporary file beside fileName and renames it into place. Throws QvError:
    // 8000 unknown type code (nothing written), system errors (errno mapped).
    void saveFile(const QString& fileName, const QByteArray& fileId, float version, Translator& tr) const;

    QStringList columnNames() const;
    const std::shared_ptr<RecordsetColumns>& columnList() const { return m_columns; }

    // The text form of a value as Find and the number conversions see it: numbers plain (shortest form, "."
    // decimal), booleans "True"/"False", dates in the general date format, no value "".
    static QString textForm(const QVariant& value);

private:
    std::shared_ptr<RecordsetColumns> m_columns;
    qint32 m_position = 1;
};
