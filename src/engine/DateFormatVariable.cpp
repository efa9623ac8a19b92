#include "engine/DateFormatVariable.h"

#include "util/DateFormats.h"

using namespace Qt::StringLiterals;

namespace {

// Number of times ch repeats from position i on (case ignored).
qsizetype runLength(const QString& lower, qsizetype i, QChar ch)
{
    qsizetype n = 0;
    while (i + n < lower.size() && lower[i + n] == ch)
        ++n;
    return n;
}

// The first character of a locale format that is no letter and no quote: the separator between its fields.
QString separatorOf(const QString& localeFormat, const QString& fallback)
{
    for (const QChar ch : localeFormat) {
        if (!ch.isLetter() && ch != u'\'')
            return QString(ch);
    }
    return fallback;
}

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

// Week day 1..7 counted from the locale's first day of the week.
int weekDayNumber(const QDate& date, const QLocale& locale)
{
    return (date.dayOfWeek() - static_cast<int>(locale.firstDayOfWeek()) + 7) % 7 + 1;
}

// Week of the year: week 1 holds 1 January, weeks start on the locale's first day of the week.
int weekOfYear(const QDate& date, const QLocale& locale)
{
    const int offset = weekDayNumber(QDate(date.year(), 1, 1), locale) - 1;
    return (date.dayOfYear() - 1 + offset) / 7 + 1;
}

// The AM/PM marker that starts at position i, with its length; 0 when none does.
qsizetype amPmLength(const QString& lower, qsizetype i)
{
    for (const QString& marker : {u"am/pm"_s, u"ampm"_s, u"a/p"_s}) {
        if (QStringView(lower).sliced(i).startsWith(marker))
            return marker.size();
    }
    return 0;
}

bool hasAmPm(const QString& lower)
{
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (amPmLength(lower, i) > 0)
            return true;
    }
    return false;
}

QString amPmText(const QString& marker, bool afternoon, const QLocale& locale)
{
    const QString lower = marker.toLower();
    if (lower == u"ampm"_s)
        return afternoon ? locale.pmText() : locale.amText();
    QString text = lower == u"a/p"_s ? (afternoon ? u"p"_s : u"a"_s) : (afternoon ? u"pm"_s : u"am"_s);
    return marker[0].isUpper() ? text.toUpper() : text;
}

} // namespace

namespace DateFormatVariable {

QString expand(const QString& content, const QDateTime& now, const QLocale& locale)
{
    if (content.isEmpty())
        return DateFormats::generalDate(now);
    const qsizetype minus = content.indexOf(u"-1"_s, 1);
    if (minus < 0)
        return format(now, content, locale);

    const QString pattern = content.left(minus);
    QDateTime when = now;
    switch (pattern.back().toLower().unicode()) {
    case u'd':
    case u'y':
    case u'w':
        when = now.addDays(-1);
        break;
    case u'm':
        when = now.addMonths(-1);
        break;
    case u'q':
        when = now.addMonths(-3);
        break;
    case u'h':
        when = now.addSecs(-3600);
        break;
    case u'n':
        when = now.addSecs(-60);
        break;
    case u's':
        when = now.addSecs(-1);
        break;
    default: // no unit: the time stays
        break;
    }
    return format(when, pattern, locale);
}

QString format(const QDateTime& when, const QString& pattern, const QLocale& locale)
{
    const QDate date = when.date();
    const QTime time = when.time();
    const QString lower = pattern.toLower();
    const bool twelveHours = hasAmPm(lower);
    const int hour = twelveHours ? (time.hour() % 12 == 0 ? 12 : time.hour() % 12) : time.hour();

    QString out;
    bool afterHour = false; // m and mm right after h or hh mean the minute
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar ch = lower[i];
        bool isHour = false;
        bool literal = false; // literals and separators leave "after an hour" as it is (hh:mm)
        if (const qsizetype markerLength = amPmLength(lower, i); markerLength > 0) {
            out += amPmText(pattern.sliced(i, markerLength), time.hour() >= 12, locale);
            i += markerLength;
            continue;
        }
        const qsizetype n = runLength(lower, i, ch);
        qsizetype used = 1;
        switch (ch.unicode()) {
        case u'"': {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.sliced(i + 1, stop - i - 1);
            used = stop - i + 1;
            literal = true;
            break;
        }
        case u'\\':
            if (i + 1 < pattern.size())
                out += pattern[i + 1];
            used = 2;
            literal = true;
            break;
        case u'c':
            out += DateFormats::generalDate(when);
            break;
        case u'd':
            used = std::min<qsizetype>(n, 6);
            if (used == 1)
                out += QString::number(date.day());
            else if (used == 2)
                out += twoDigits(date.day());
            else if (used == 3)
                out += locale.standaloneDayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (used == 4)
                out += locale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (used == 5)
                out += DateFormats::shortDate(date);
            else
                out += DateFormats::longDate(date);
            break;
        case u'w':
            used = std::min<qsizetype>(n, 2);
            out += QString::number(used == 1 ? weekDayNumber(date, locale) : weekOfYear(date, locale));
            break;
        case u'm':
            used = std::min<qsizetype>(n, 4);
            if (used <= 2 && afterHour)
                out += used == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (used == 1)
                out += QString::number(date.month());
            else if (used == 2)
                out += twoDigits(date.month());
            else if (used == 3)
                out += locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
            break;
        case u'q':
            out += QString::number((date.month() - 1) / 3 + 1);
            break;
        case u'y':
            used = n >= 4 ? 4 : std::min<qsizetype>(n, 2);
            if (used == 1)
                out += QString::number(date.dayOfYear());
            else if (used == 2)
                out += twoDigits(date.year() % 100);
            else
                out += QString::number(date.year());
            break;
        case u'h':
            used = std::min<qsizetype>(n, 2);
            out += used == 1 ? QString::number(hour) : twoDigits(hour);
            isHour = true;
            break;
        case u'n':
            used = std::min<qsizetype>(n, 2);
            out += used == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case u's':
            used = std::min<qsizetype>(n, 2);
            out += used == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case u't':
            if (n >= 5) {
                out += DateFormats::longTime(time);
                used = 5;
            } else {
                out += pattern[i];
                literal = true;
            }
            break;
        case u'/':
            out += separatorOf(locale.dateFormat(QLocale::ShortFormat), u"/"_s);
            literal = true;
            break;
        case u':':
            out += separatorOf(locale.timeFormat(QLocale::ShortFormat), u":"_s);
            literal = true;
            break;
        default:
            out += pattern[i];
            literal = true;
            break;
        }
        if (!literal)
            afterHour = isHour;
        i += used;
    }
    return out;
}

} // namespace DateFormatVariable
