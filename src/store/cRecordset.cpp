/*
 * Keeps a table as a shared list of columns, each with one value per row, plus a 1-based cursor,
 * so row n is index n-1 of every column's Data. Clone shares that list, so rows added through one
 * cursor appear in the other, while OpenFile swaps in a fresh list. OpenFile reads the whole file,
 * checks identifier and version, builds columns from the directory and lets the reader fill the
 * rows. SaveFile serializes everything and replaces the file. Find compares fields through
 * textForm.
 */
#include "store/cRecordset.h"

#include "platform/WholeFile.h"
#include "store/RecordFileCodec.h"
#include "store/RecordFileReader.h"
#include "store/RecordFileWriter.h"
#include "store/StoreContext.h"
#include "util/DateFormats.h"
#include "util/QvError.h"

#include <charconv>

using namespace Qt::StringLiterals;

namespace {
// The shortest text that reads back as the same number.
template <typename Float> QString shortestText(Float number)
{
    // to_chars without a format gives the shortest round-trip text, for example 0.1 gives "0.1",
    // well under 64 characters even for a double.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Asks whether a file of a newer format version shall be loaded. Throws QvError 9005 when the answer is No.
void confirmNewerVersion(const QString& fileName, StoreContext& ctx)
{
    const QString sentence = ctx.tr(u"Diese Datei wurde mit einer unbekannten Version von %Productname% erstellt."_s);
    MessageRequest request;
    request.text = fileName + u"\r\n\r\n"_s + sentence + u"\r\n\r\n"_s + ctx.tr(u"Trotzdem laden?"_s);
    request.buttons = vb::YesNo | vb::Exclamation;
    request.windowText = fileName + u"\r\n\r\n"_s + sentence;
    // In silent mode the answer is Yes, so loading goes on, with a warning shown.
    request.silentAnswer = vb::Yes;
    request.warningInSilentMode = true;
    // Only an explicit No stops the load.
    if (ctx.messages.showMessage(request) == vb::No)
        throw QvError(QvErr::NewerVersion, sentence);
}
} // namespace

cRecordset::cRecordset() : m_columns(std::make_shared<cRecordsetColumns>()) {}

void cRecordset::AppendColumn(const QString& name, qint32 dataType, qint32 definedSize, const QVariant& defaultValue)
{
    // An existing column keeps its values, so the row count stays the same.
    if (cRecordsetColumn* existing = m_columns->find(name)) {
        existing->DataType = dataType;
        existing->DefinedSize = definedSize;
        existing->DefaultValue = defaultValue;
        return;
    }
    auto column = std::make_shared<cRecordsetColumn>();
    column->Name = name;
    column->DataType = dataType;
    column->DefinedSize = definedSize;
    column->DefaultValue = defaultValue;
    // Each existing row gets defaultValue, so all columns keep equal length; with 3 rows the new
    // column gets 3 copies. RecordCount reads the first column, so the first column added starts
    // empty.
    column->Data.fill(defaultValue, RecordCount());
    m_columns->columns.append(std::move(column));
}

void cRecordset::AddNew()
{
    // New fields are null, not DefaultValue, and Fields returns that null until a value is set.
    for (const auto& column : std::as_const(m_columns->columns))
        column->Data.append(QVariant());
    // With no columns RecordCount stays 0, so the cursor lands on 0, which is Bof.
    m_position = RecordCount();
}

void cRecordset::Delete()
{
    // The position is left unchanged. With 3 rows at row 3, the count drops to 2 and position 3
    // becomes Eof.
    if (m_position < 1 || m_position > RecordCount())
        return;
    for (const auto& column : std::as_const(m_columns->columns))
        column->Data.removeAt(m_position - 1);
}

QVariant cRecordset::Fields(const QString& column) const
{
    if (Eof())
        throw QvError(QvErr::FailedStep, u"End of File"_s);
    const cRecordsetColumn* found = m_columns->find(column);
    if (!found)
        return {};
    // At position 0 the index is -1, which is out of range, so value() returns the default.
    return found->Data.value(m_position - 1, found->DefaultValue); // before the first row: the default
}

void cRecordset::setFields(const QString& column, const QVariant& value)
{
    cRecordsetColumn* found = m_columns->find(column);
    // Bounds are checked against this column's own length.
    if (found && m_position >= 1 && m_position <= found->Data.size())
        found->Data[m_position - 1] = value;
}

qint32 cRecordset::RecordCount() const
{
    // This relies on every column having the same length.
    return m_columns->columns.isEmpty() ? 0 : static_cast<qint32>(m_columns->columns.first()->Data.size());
}

void cRecordset::MoveNext()
{
    // The cursor stops at RecordCount()+1 (Eof) and at 0 (Bof).
    if (!Eof())
        ++m_position;
}

void cRecordset::MovePrevious()
{
    if (!Bof())
        --m_position;
}

void cRecordset::Find(const QString& criterion)
{
    // Only the first "=" splits, so "Name = a=b" looks for "a=b" in column Name.
    const qsizetype equals = criterion.indexOf(u'=');
    if (equals < 0)
        return;
    const QString name = criterion.left(equals).trimmed();
    const QString wanted = criterion.mid(equals + 1).trimmed();
    const cRecordsetColumn* column = m_columns->find(name);
    if (!column)
        throw QvError(QvErr::FailedStep, u"Find: the table has no column \""_s + name + u'"');

    // Otherwise the search starts at the current row itself, so repeating Find without MoveNext
    // stays on the same match.
    if (Bof())
        m_position = 1;
    const qint32 count = RecordCount();
    for (; m_position <= count; ++m_position) {
        // The match is exact text: a true boolean matches "True" only, and 1.5 matches "1.5" but
        // not "1,5".
        if (textForm(column->Data.value(m_position - 1)) == wanted)
            return;
    }
    // Covers a search that started past the last row.
    m_position = count + 1;
}

QVariant cRecordset::ColumnDefaultValue(const QString& column) const
{
    const cRecordsetColumn* found = m_columns->find(column);
    if (!found)
        return {};
    if (!found->DefaultValue.isNull())
        return found->DefaultValue;
    // Dates have no zero value here and give null.
    return found->DataType == RsType::Date ? QVariant() : RsType::zeroValue(found->DataType);
}

std::unique_ptr<cRecordset> cRecordset::Clone() const
{
    auto clone = std::make_unique<cRecordset>();
    // The clone shares the columns but starts at row 1 with its own position.
    clone->m_columns = m_columns;
    return clone;
}

void cRecordset::Clone(std::shared_ptr<cRecordsetColumns> columns)
{
    m_columns = std::move(columns);
}

void cRecordset::OpenFile(const QString& fileName, const QByteArray& fileId, float version, StoreContext& ctx)
{
    // The list is replaced before reading, so earlier clones keep the old columns and any failure
    // below leaves this table empty.
    m_columns = std::make_shared<cRecordsetColumns>();
    // A job the user names may be reached through a link the user made; what it leads to must be a file.
    const WholeFile::ReadResult file =
        WholeFile::readRegular(fileName, RecordFileCodec::MaxFileSize, WholeFile::Links::Follow);
    if (file.outcome == WholeFile::ReadOutcome::NotRegular)
        throw QvError(QvErr::FailedStep, ctx.tr(u"Die Datei %1 ist keine gewöhnliche Datei."_s, {fileName}));
    if (file.outcome == WholeFile::ReadOutcome::TooLarge) // no file of ours is that large
        throw RecordFileCodec::notCompatible(ctx.translator);

    const RecordFileReader reader(file.content, ctx.translator);
    // The identifier is checked before the version question, so a foreign file is never offered
    // for loading.
    reader.checkIdentifier(fileId);
    if (reader.version() > version)
        confirmNewerVersion(fileName, ctx);
    for (const RecordFileReader::ColumnEntry& entry : reader.directory())
        AppendColumn(entry.name, entry.dataType, entry.definedSize);
    reader.readRows(*m_columns);
    // A file with no rows leaves the cursor at Eof.
    m_position = 1;
}

void cRecordset::SaveFile(const QString& fileName, const QByteArray& fileId, float version, Translator& tr) const
{
    WholeFile::replace(fileName, RecordFileWriter::serialize(*m_columns, fileId, version, tr));
}

QStringList cRecordset::columnNames() const
{
    QStringList names;
    for (const auto& column : std::as_const(m_columns->columns))
        names.append(column->Name);
    return names;
}

QString cRecordset::textForm(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Char:
    case QMetaType::SChar:
    // A UChar of 65 gives "65", not "A".
    case QMetaType::UChar: // toString would give the character
        return QString::number(value.toInt());
    case QMetaType::Float:
        return shortestText(value.toFloat());
    case QMetaType::Double:
        return shortestText(value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // An invalid date or time gives "", like no value.
        const QDateTime dateTime = value.toDateTime(); // a date alone at midnight
        return dateTime.isValid() ? DateFormats::generalDate(dateTime) : QString();
    }
    default:
        return value.toString();
    }
}
