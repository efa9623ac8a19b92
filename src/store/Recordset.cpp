/*
 * Keeps a table in memory as a shared list of columns, each holding its own values, with a 1-based
 * cursor over the rows. Row 0 is Bof and recordCount()+1 is Eof. Loading fills a fresh column list
 * from RecordFileReader after an identifier and version check. Saving hands the whole list to
 * RecordFileWriter and then to WholeFile::replace. Clones share the column list but each keeps its
 * own position, so rows added or removed through one are seen by all.
 */
#include "store/Recordset.h"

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
    // 64 bytes hold more than the longest shortest form of a double, so to_chars has room for any
    // value.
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
    // When no one can be asked, the answer is Yes and loading goes on.
    request.silentAnswer = vb::Yes;
    request.warningInSilentMode = true;
    if (ctx.messages.showMessage(request) == vb::No)
        throw QvError(QvErr::NewerVersion, sentence);
}
} // namespace

// A new recordset has no columns, so recordCount is 0 and position 1 is already Eof.
Recordset::Recordset() : m_columns(std::make_shared<RecordsetColumns>()) {}

void Recordset::appendColumn(const QString& name, qint32 dataType, qint32 definedSize, const QVariant& defaultValue)
{
    // The lookup ignores case: appending "NAME" when "Name" exists changes that column's type,
    // size and default, and keeps its name and values.
    if (RecordsetColumn* existing = m_columns->find(name)) {
        existing->dataType = dataType;
        existing->definedSize = definedSize;
        existing->defaultValue = defaultValue;
        return;
    }
    auto column = std::make_shared<RecordsetColumn>();
    column->name = name;
    column->dataType = dataType;
    column->definedSize = definedSize;
    column->defaultValue = defaultValue;
    // recordCount is read before the append, so the new column gets one copy of the default per
    // existing row, and every column stays the same length.
    column->data.fill(defaultValue, recordCount());
    m_columns->columns.append(std::move(column));
}

void Recordset::addNew()
{
    // A new row's fields are null, not the column defaults.
    for (const auto& column : std::as_const(m_columns->columns))
        column->data.append(QVariant());
    // The new count is the new row's 1-based position.
    m_position = recordCount();
}

void Recordset::deleteRow()
{
    // At Bof (0) or Eof (count+1) nothing is removed.
    if (m_position < 1 || m_position > recordCount())
        return;
    // The position is left unchanged, so it now names the following row; deleting row 3 of 3
    // leaves position 3 with 2 rows, which is Eof.
    for (const auto& column : std::as_const(m_columns->columns))
        column->data.removeAt(m_position - 1);
}

QVariant Recordset::field(const QString& column) const
{
    // Bof is not rejected here: position 0 asks the column for row -1, which returns the default.
    if (eof())
        throw QvError(QvErr::FailedStep, u"End of File"_s);
    const RecordsetColumn* found = m_columns->find(column);
    if (!found)
        return {};
    return found->data.value(m_position - 1, found->defaultValue); // before the first row: the default
}

void Recordset::setField(const QString& column, const QVariant& value)
{
    RecordsetColumn* found = m_columns->find(column);
    // The range is checked against this column's own length.
    if (found && m_position >= 1 && m_position <= found->data.size())
        found->data[m_position - 1] = value;
}

qint32 Recordset::recordCount() const
{
    return m_columns->columns.isEmpty() ? 0 : static_cast<qint32>(m_columns->columns.first()->data.size());
}

void Recordset::moveNext()
{
    if (!eof())
        ++m_position;
}

void Recordset::movePrevious()
{
    if (!bof())
        --m_position;
}

void Recordset::find(const QString& criterion)
{
    // The split is at the first '=', so "Name = a=b" looks in column "Name" for the text "a=b".
    const qsizetype equals = criterion.indexOf(u'=');
    if (equals < 0)
        return;
    const QString name = criterion.left(equals).trimmed();
    const QString wanted = criterion.mid(equals + 1).trimmed();
    const RecordsetColumn* column = m_columns->find(name);
    if (!column)
        throw QvError(QvErr::FailedStep, u"Find: the table has no column \""_s + name + u'"');

    // The search includes the current row, so a second find without moveNext stays on the row
    // already found.
    if (bof())
        m_position = 1;
    const qint32 count = recordCount();
    for (; m_position <= count; ++m_position) {
        // Values are compared by their text form, so a double 1.5 matches "1.5" and a boolean
        // matches "True".
        if (textForm(column->data.value(m_position - 1)) == wanted)
            return;
    }
    // No match leaves the cursor at Eof.
    m_position = count + 1;
}

QVariant Recordset::columnDefaultValue(const QString& column) const
{
    const RecordsetColumn* found = m_columns->find(column);
    if (!found)
        return {};
    if (!found->defaultValue.isNull())
        return found->defaultValue;
    // A date column without a default gives null rather than the zero date that zeroValue would
    // give.
    return found->dataType == RsType::Date ? QVariant() : RsType::zeroValue(found->dataType);
}

std::unique_ptr<Recordset> Recordset::clone() const
{
    auto clone = std::make_unique<Recordset>();
    // The clone shares the pointer, not a copy, and starts at its own default position 1.
    clone->m_columns = m_columns;
    return clone;
}

void Recordset::clone(std::shared_ptr<RecordsetColumns> columns)
{
    m_columns = std::move(columns);
}

void Recordset::openFile(const QString& fileName, const QByteArray& fileId, float version, StoreContext& ctx)
{
    // The fresh list is made before anything is read, so clones keep the old columns and a load
    // that throws leaves this recordset empty.
    m_columns = std::make_shared<RecordsetColumns>();
    // A job the user names may be reached through a link the user made; what it leads to must be a file.
    const WholeFile::ReadResult file =
        WholeFile::readRegular(fileName, RecordFileCodec::MaxFileSize, WholeFile::Links::Follow);
    if (file.outcome == WholeFile::ReadOutcome::NotRegular)
        throw QvError(QvErr::FailedStep, ctx.tr(u"Die Datei %1 ist keine gewöhnliche Datei."_s, {fileName}));
    if (file.outcome == WholeFile::ReadOutcome::TooLarge) // no file of ours is that large
        throw RecordFileCodec::notCompatible(ctx.translator);

    const RecordFileReader reader(file.content, ctx.translator);
    reader.checkIdentifier(fileId);
    // A file from a newer version loads only after the user agrees; an older or equal version
    // loads without asking.
    if (reader.version() > version)
        confirmNewerVersion(fileName, ctx);
    for (const RecordFileReader::ColumnEntry& entry : reader.directory())
        appendColumn(entry.name, entry.dataType, entry.definedSize);
    reader.readRows(*m_columns);
    // The cursor starts on the first row, which is Eof when the file has no rows.
    m_position = 1;
}

void Recordset::saveFile(const QString& fileName, const QByteArray& fileId, float version, Translator& tr) const
{
    // The bytes are built before the file is touched, so an unknown type code throws with nothing
    // written.
    WholeFile::replace(fileName, RecordFileWriter::serialize(*m_columns, fileId, version, tr));
}

QStringList Recordset::columnNames() const
{
    QStringList names;
    for (const auto& column : std::as_const(m_columns->columns))
        names.append(column->name);
    return names;
}

QString Recordset::textForm(const QVariant& value)
{
    // A null value gives the empty string, so find with "Column=" matches fields that have no
    // value.
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: // toString would give the character
        return QString::number(value.toInt());
    case QMetaType::Float:
        // The float is formatted as a float: 0.1f gives "0.1" rather than the longer digits of its
        // double value.
        return shortestText(value.toFloat());
    case QMetaType::Double:
        return shortestText(value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime(); // a date alone at midnight
        return dateTime.isValid() ? DateFormats::generalDate(dateTime) : QString();
    }
    default:
        // Integers, text and all other types fall back to QVariant's own text conversion.
        return value.toString();
    }
}
