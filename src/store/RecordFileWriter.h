#pragma once

#include <QByteArray>

class RecordsetColumns;
class Translator;

namespace RecordFileWriter {
// The bytes of a record file holding the columns: header, directory and, when there is a column, every row.
// Throws QvError 8000 "Unerwarteter Feldtyp" when there are rows and a column's type code is unknown.
QByteArray serialize(const RecordsetColumns& columns, const QByteArray& identifier, float version, Translator& tr);
} // namespace RecordFileWriter
