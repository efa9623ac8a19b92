/*
 * Builds the program's date and time texts from the system locale, widening a two-digit year in
 * the short date and dropping time-zone fields from the long time. The same locale helpers decide
 * whether file names may carry the locale's own formats or must fall back to ISO forms.
 * parseGeneralDate reads back what generalDate writes, trying date plus time first and then a bare
 * date. SerialDate converts between QDateTime and day counts from 30 December 1899, with the
 * fraction as the time of day.
 */
#include "util/DateFormats.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {
const QDate serialEpoch(1899, 12, 30);
constexpr double msPerDay = 86400000.0;

QString withoutTimeZone(QString format)
{
    // Removes each run of "t" together with the blanks around it, so "HH:mm:ss t" becomes
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    format.replace(zone, QString());
    return format.trimmed();
}

QString shortDateFormatOf(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A format that already has "yyyy" is left alone; otherwise every "yy" is widened, so
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString longTimeFormatOf(const QLocale& locale)
{
    return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

// Whether the locale's short date and long time may stand in file names (see fileNameDate).
bool localeDatesInFileNames(const QLocale& locale)
{
    if (locale.zeroDigit() != QLatin1Char('0'))
        return false;
    const QString date = shortDateFormatOf(locale);
    const QString time = longTimeFormatOf(locale);
    // Month or weekday names (MMM, ddd), a clock without "H" or an am/pm mark ("a") rule the
    // locale out.
    if (date.contains(QStringLiteral("MMM")) || date.contains(QStringLiteral("ddd")) || !time.contains(u'H') ||
        time.contains(u'a', Qt::CaseInsensitive))
        return false;
    // Between the fields only marks such as "." or "/", no words ("21時05分07秒").
    static const QRegularExpression fieldsOrMarks(QStringLiteral("^(?:[dMyHms]+|[^\\p{L}\\p{N}'])+$"));
    if (!fieldsOrMarks.match(date).hasMatch() || !fieldsOrMarks.match(time).hasMatch())
        return false;
    // Only day-month-year or year-month-day order passes: "dd.MM.yyyy" gives d=0 < M=3 < y=6,
    // while "MM/dd/yyyy" fails because the month comes first.
    const qsizetype day = date.indexOf(u'd');
    const qsizetype month = date.indexOf(u'M');
    const qsizetype year = date.indexOf(u'y');
    if (day < 0 || month < 0 || year < 0)
        return false;
    return (day < month && month < year) || (year < month && month < day);
}
} // namespace

namespace DateFormats {

QString shortDateFormat()
{
    return shortDateFormatOf(QLocale::system());
}

QString longDateFormat()
{
    return QLocale::system().dateFormat(QLocale::LongFormat);
}
QString longTimeFormat()
{
    return longTimeFormatOf(QLocale::system());
}
QString shortTimeFormat()
{
    return QLocale::system().timeFormat(QLocale::ShortFormat);
}

QString shortDate(const QDate& date)
{
    return QLocale::system().toString(date, shortDateFormat());
}
QString longDate(const QDate& date)
{
    return QLocale::system().toString(date, longDateFormat());
}
QString longTime(const QTime& time)
{
    return QLocale::system().toString(time, longTimeFormat());
}
QString shortTime(const QTime& time)
{
    return QLocale::system().toString(time, shortTimeFormat());
}

QString generalDate(const QDateTime& dateTime)
{
    if (dateTime.time() == QTime(0, 0))
        return shortDate(dateTime.date());
    return shortDate(dateTime.date()) + u' ' + longTime(dateTime.time());
}

QString fileNameDay(const QDate& date, const QLocale& locale)
{
    if (!localeDatesInFileNames(locale))
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return locale.toString(date, shortDateFormatOf(locale));
}

QString fileNameDate(const QDateTime& dateTime, const QLocale& locale)
{
    const QString day = fileNameDay(dateTime.date(), locale);
    if (dateTime.time() == QTime(0, 0))
        return day;
    // fileNameDay above ran the same locale test, so the day and the time always follow the same
    // scheme, locale or ISO.
    if (!localeDatesInFileNames(locale))
        return day + u' ' + dateTime.time().toString(QStringLiteral("HH:mm:ss"));
    return day + u' ' + locale.toString(dateTime.time(), longTimeFormatOf(locale));
}

QString fileNameDay(const QDate& date)
{
    return fileNameDay(date, QLocale::system());
}

QString fileNameDate(const QDateTime& dateTime)
{
    return fileNameDate(dateTime, QLocale::system());
}

QDateTime parseGeneralDate(const QString& text)
{
    const QLocale locale = QLocale::system();
    const QString trimmed = text.trimmed();
    // The full generalDate form is tried first; failing that, a bare short date is read as
    // midnight, and anything else gives an invalid QDateTime.
    QDateTime parsed = locale.toDateTime(trimmed, shortDateFormat() + u' ' + longTimeFormat());
    if (parsed.isValid())
        return parsed;
    const QDate date = locale.toDate(trimmed, shortDateFormat());
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace DateFormats

namespace SerialDate {

double fromDateTime(const QDateTime& dateTime)
{
    // An invalid date-time becomes 0, the serial of the epoch itself.
    if (!dateTime.isValid())
        return 0.0;
    const double days = static_cast<double>(serialEpoch.daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / msPerDay;
    // Before the epoch the integer part counts backwards while the fraction still counts forwards.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime toDateTime(double serial)
{
    // Non-finite or out-of-range serials return the epoch at midnight rather than an invalid
    // value.
    if (!std::isfinite(serial) || std::fabs(serial) > 3e6) // beyond year 9999 either way
        return QDateTime(serialEpoch, QTime(0, 0));
    const double whole = std::trunc(serial);
    // The fraction is taken as its absolute value: -1.25 gives whole -1 and 0.25, that is 29 Dec
    // 1899 06:00, the reverse of fromDateTime.
    const double fraction = std::fabs(serial - whole);
    qint64 ms = std::llround(fraction * msPerDay);
    qint64 days = static_cast<qint64>(whole);
    // Example: 0.9999999999 gives 86399999.99 ms, which rounds to 86400000, so the result becomes
    // day 1 at 00:00 instead of an invalid time.
    if (ms >= static_cast<qint64>(msPerDay)) { // rounding reached the next day
        ms = 0;
        days += serial >= 0 ? 1 : -1;
    }
    return QDateTime(serialEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace SerialDate
