/*
 * Converts between values in memory and the fixed-width little-endian fields of a record file.
 * readValue and appendValue dispatch on the column type code, and fieldWidth gives the number of
 * bytes each type takes, which the reader uses to step through rows. Writing converts loosely:
 * numberOf turns any value into a double, text through leadingNumber, and saturated and toSingle
 * keep it inside the target type instead of letting it wrap. The error builders return translated
 * QvError objects for callers to throw.
 */
#include "store/RecordFileCodec.h"

#include "store/Recordset.h"
#include "store/Translator.h"
#include "util/DateFormats.h"
#include "util/TextCodec.h"

#include <QtEndian>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Milliseconds in a day, used to turn a time of day into the fraction of a day that a Date field
// stores.
constexpr double msPerDay = 86400000.0;

// Rounded half to even, NaN as 0, and held at the type's limits instead of wrapping.
template <typename T> T saturated(double number)
{
    if (std::isnan(number))
        return 0;
    // nearbyint rounds in the current rounding mode, half to even by default: 2.5 gives 2 and -1.5
    // gives -2.
    const double rounded = std::nearbyint(number);
    // The value is compared before the cast so that an out-of-range value never reaches the
    // conversion: 40000 for qint16 gives 32767, and -3 for quint8 gives 0. Infinities are caught
    // here too.
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

// A finite number beyond the range of a single becomes the largest single of its sign.
float toSingle(double number)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // Infinity and NaN pass through unchanged; only a finite overflow is clamped, so 1e39 gives
    // the largest float.
    if (std::isfinite(number) && std::fabs(number) > largest)
        return number > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return static_cast<float>(number);
}

bool boolOf(const QVariant& value)
{
    // Text "true" or "false", in any case and with surrounding blanks, is read as a word. Any
    // other text goes by its leading number, so "yes" is false and " 5x" is true.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    return RecordFileCodec::numberOf(value) != 0.0;
}

double dateNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return SerialDate::fromDateTime(value.toDateTime());
    case QMetaType::QDate:
        // A date alone is taken at midnight.
        return SerialDate::fromDateTime(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A time alone is stored as a fraction of a day: 12:00 gives 0.5.
        return value.toTime().msecsSinceStartOfDay() / msPerDay;
    case QMetaType::QString: {
        // Text is tried as a date first; text that does not parse goes by its leading number.
        const QDateTime parsed = DateFormats::parseGeneralDate(value.toString());
        if (parsed.isValid())
            return SerialDate::fromDateTime(parsed);
        return RecordFileCodec::numberOf(value);
    }
    default:
        return RecordFileCodec::numberOf(value);
    }
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qint16 readInt16(const char* data)
{
    return qFromLittleEndian<qint16>(data);
}

double readDouble(const char* data)
{
    return qFromLittleEndian<double>(data);
}

void appendDouble(QByteArray& out, double value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}
} // namespace

namespace RecordFileCodec {

QvError notCompatible(Translator& tr)
{
    return QvError(QvErr::NotCompatible, tr.translate(u"Datei nicht kompatibel"_s));
}

QvError unexpectedFieldType(Translator& tr)
{
    return QvError(QvErr::FailedStep, tr.translate(u"Unerwarteter Feldtyp"_s));
}

QvError damagedRow(Translator& tr, qsizetype row)
{
    return QvError(
        QvErr::FailedStep,
        tr.translate(u"Die Datei ist beschädigt; Eintrag %1 konnte nicht gelesen werden."_s, {QString::number(row)}));
}

QByteArray identifierBytes(const QByteArray& identifier)
{
    // "AB" becomes "AB " and "ABCD" becomes "ABC".
    return identifier.left(IdentifierSize).leftJustified(IdentifierSize, ' ');
}

QByteArray textField(const QString& text, qsizetype width)
{
    // The text is first cut to at most width bytes, then padded with blanks to exactly width.
    return TextCodec::encodeCut(text, width).leftJustified(width, ' ');
}

QString readText(const char* data, qsizetype width)
{
    qsizetype end = width;
    // Trailing blanks are taken as padding, so a text that itself ended in blanks comes back
    // without them.
    while (end > 0 && data[end - 1] == ' ')
        --end;
    return TextCodec::decode(QByteArray(data, end));
}

qint64 fieldWidth(qint32 type, qint32 definedSize)
{
    switch (type) {
    case RsType::SmallInt:
    case RsType::Boolean:
        return 2;
    case RsType::Single:
    case RsType::Integer:
        return 4;
    case RsType::Date:
    case RsType::Double:
        return 8;
    case RsType::UnsignedTinyInt:
        return 1;
    case RsType::VarChar:
        // A negative defined size counts as a field of zero width.
        return qMax<qint32>(definedSize, 0);
    default:
        // -1 marks an unknown type code, which the reader turns into an error.
        return -1;
    }
}

QVariant readValue(qint32 type, const char* data, qint64 width)
{
    switch (type) {
    case RsType::SmallInt:
        return QVariant::fromValue(readInt16(data));
    case RsType::Single:
        return QVariant::fromValue(readFloat(data));
    case RsType::Date:
        return SerialDate::toDateTime(readDouble(data));
    case RsType::Boolean:
        // Any non-zero value reads as true; appendValue writes true as -1.
        return readInt16(data) != 0;
    case RsType::UnsignedTinyInt:
        // Going through quint8 keeps a byte such as 200 from reading as negative where char is
        // signed.
        return QVariant::fromValue<qint32>(static_cast<quint8>(data[0]));
    case RsType::Integer:
        return QVariant::fromValue(readInt32(data));
    case RsType::VarChar:
        return readText(data, width);
    case RsType::Double:
        return readDouble(data);
    default:
        return {};
    }
}

void appendValue(QByteArray& out, qint32 type, qint64 width, const QVariant& value)
{
    switch (type) {
    case RsType::SmallInt:
        appendInt16(out, saturated<qint16>(numberOf(value)));
        break;
    case RsType::Single:
        appendFloat(out, toSingle(numberOf(value)));
        break;
    case RsType::Date:
        appendDouble(out, dateNumber(value));
        break;
    case RsType::Boolean:
        // True is written as -1, matching the -1 that numberOf gives for true.
        appendInt16(out, boolOf(value) ? -1 : 0);
        break;
    case RsType::UnsignedTinyInt:
        out.append(static_cast<char>(saturated<quint8>(numberOf(value))));
        break;
    case RsType::Integer:
        appendInt32(out, saturated<qint32>(numberOf(value)));
        break;
    case RsType::VarChar:
        // textField cuts the text to width bytes, so a longer text loses its end.
        out.append(textField(Recordset::textForm(value), width));
        break;
    case RsType::Double:
        appendDouble(out, numberOf(value));
        break;
    default:
        // An unknown type code appends no bytes.
        break;
    }
}

double numberOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    default:
        // Every other type, strings included, is read through its text form.
        return leadingNumber(Recordset::textForm(value));
    }
}

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading blanks and tabs are skipped. start then points at an optional sign, which becomes
    // part of the number.
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    // digits counts the digits both before and after the point, so "-.5" gives -0.5, while "." or
    // "+" alone give 0.
    for (; i < n && isDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == u'.') {
        for (++i; i < n && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0.0;
    // "d" or "D" is accepted as an exponent marker, like "e". The exponent is taken only when at
    // least one digit follows, so "1e" gives 1 and "1.5d3" gives 1500.
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    QString number = text.sliced(start, i - start).toString();
    // The slice holds only a sign, digits, a point and an exponent marker, so the only "d" it can
    // contain is the marker.
    number.replace(u'd', u'e').replace(u'D', u'e');
    // Out of range gives infinity (ok is false then); the integer conversions hold it at their limits.
    return number.toDouble();
}

void appendInt16(QByteArray& out, qint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendInt32(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendFloat(QByteArray& out, float value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

qint32 readInt32(const char* data)
{
    return qFromLittleEndian<qint32>(data);
}

float readFloat(const char* data)
{
    return qFromLittleEndian<float>(data);
}

} // namespace RecordFileCodec
