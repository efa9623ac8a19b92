/*
 * Formats a date and time by a pattern of letter codes and reads back whether a given text could
 * have come from such a pattern. parse turns a pattern into tokens (literals and time fields);
 * tokenText and format write a time from them, and shiftedTime and patternOf handle a trailing
 * "-1" that moves the time back by one unit. FormatReader runs the tokens backwards: it tries
 * every split of a text into fields, records what each field says in a ReadFields, and accepts a
 * split only when some real time formats to exactly that text. canProduceTogether reads several
 * texts against one time or, when their shifts differ, each against its own.
 */
#include "engine/DateFormatVariable.h"

#include "util/DateFormats.h"

#include <QList>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Number of times ch repeats from position i on (case ignored).
qsizetype runLength(const QString& lower, qsizetype i, QChar ch)
{
    // Counts on the lower-cased copy, so "Hh" is a run of two.
    qsizetype n = 0;
    while (i + n < lower.size() && lower[i + n] == ch)
        ++n;
    return n;
}

// The first character of a locale format that is no letter and no quote: the separator between its fields.
QString separatorOf(const QString& localeFormat, const QString& fallback)
{
    // With "dd.MM.yy" this gives "."; a space also counts. A format made only of letters and
    // quotes gives the fallback.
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
    // Qt numbers both Monday 1 to Sunday 7. With Sunday first (7), a Monday gives (1 - 7 + 7) % 7
    // + 1 = 2.
    return (date.dayOfWeek() - static_cast<int>(locale.firstDayOfWeek()) + 7) % 7 + 1;
}

// Week of the year: week 1 holds 1 January, weeks start on the locale's first day of the week.
int weekOfYear(const QDate& date, const QLocale& locale)
{
    // offset is how many days of week 1 lie before 1 January. With Monday first and 1 January a
    // Wednesday, offset is 2, and 6 January (a Monday) gives (5 + 2) / 7 + 1 = 2.
    const int offset = weekDayNumber(QDate(date.year(), 1, 1), locale) - 1;
    return (date.dayOfYear() - 1 + offset) / 7 + 1;
}

// The AM/PM marker that starts at position i, with its length; 0 when none does.
qsizetype amPmLength(const QString& lower, qsizetype i)
{
    // "am/pm" is tried before "ampm" and "a/p"; lower must be lower-cased for the match.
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
    // Only "ampm" takes the locale's own texts; the other two markers give fixed Latin letters.
    if (lower == u"ampm"_s)
        return afternoon ? locale.pmText() : locale.amText();
    QString text = lower == u"a/p"_s ? (afternoon ? u"p"_s : u"a"_s) : (afternoon ? u"pm"_s : u"am"_s);
    // The case follows the marker's first character only: "AM/PM" and "Am/pm" both give "PM" in
    // the afternoon.
    return marker[0].isUpper() ? text.toUpper() : text;
}

// One part of a date format: a literal text or a field of the time.
enum class Field : quint8 {
    Literal,
    GeneralDate,
    Day,
    Day2,
    DayShortName,
    DayLongName,
    // ShortDate and LongDate come from runs of five and six "d".
    ShortDate,
    LongDate,
    WeekDay,
    WeekOfYear,
    Month,
    Month2,
    MonthShortName,
    MonthLongName,
    Minute,
    Minute2,
    Quarter,
    DayOfYear,
    Year2,
    Year4,
    Hour,
    Hour2,
    Second,
    Second2,
    LongTime,
    AmPm,
};

struct Token {
    Field field = Field::Literal;
    QString text; // Literal: the text; AmPm: the marker as written
};

struct ParsedFormat {
    QList<Token> tokens;
    // Set when the pattern holds an AM/PM marker anywhere; every hour field of the pattern then
    // shows 1..12.
    bool twelveHours = false;
};

// Letters are matched on a lower-cased copy, while literal text and AM/PM markers are taken from
// the pattern as written. Each letter run is cut to the longest code it knows, and the rest of the
// run is read again as a new code: "yyy" gives Year2 and then DayOfYear, seven "d" give LongDate
// and then Day.
ParsedFormat parse(const QString& pattern, const QLocale& locale)
{
    ParsedFormat parsed;
    const QString lower = pattern.toLower();
    parsed.twelveHours = hasAmPm(lower);
    // Adjacent literals are joined into one token, so the reader matches "., " as one piece.
    const auto add = [&parsed](Field field, const QString& text = {}) {
        if (field == Field::Literal && !parsed.tokens.isEmpty() && parsed.tokens.back().field == Field::Literal)
            parsed.tokens.back().text += text;
        else
            parsed.tokens.append({field, text});
    };
    bool afterHour = false; // m and mm right after h or hh mean the minute
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar ch = lower[i];
        bool isHour = false;
        bool literal = false; // literals and separators leave "after an hour" as it is (hh:mm)
        // Markers come before the letter cases, so the "a" and "p" of "a/p" never reach the
        // default branch; the continue also leaves afterHour as it was.
        if (const qsizetype markerLength = amPmLength(lower, i); markerLength > 0) {
            add(Field::AmPm, pattern.sliced(i, markerLength));
            i += markerLength;
            continue;
        }
        const qsizetype n = runLength(lower, i, ch);
        qsizetype used = 1;
        switch (ch.unicode()) {
        // A quote without its closing quote takes the rest of the pattern as literal text.
        case u'"': {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            add(Field::Literal, pattern.sliced(i + 1, stop - i - 1));
            used = stop - i + 1;
            literal = true;
            break;
        }
        // A trailing backslash adds nothing; used = 2 then moves i past the end, which ends the
        // loop.
        case u'\\':
            if (i + 1 < pattern.size())
                add(Field::Literal, QString(pattern[i + 1]));
            used = 2;
            literal = true;
            break;
        case u'c':
            add(Field::GeneralDate);
            break;
        case u'd': {
            // d, dd, ddd, dddd, ddddd, dddddd map in that order to the entries of days.
            used = std::min<qsizetype>(n, 6);
            static constexpr Field days[] = {Field::Day,         Field::Day2,      Field::DayShortName,
                                             Field::DayLongName, Field::ShortDate, Field::LongDate};
            add(days[used - 1]);
            break;
        }
        case u'w':
            used = std::min<qsizetype>(n, 2);
            add(used == 1 ? Field::WeekDay : Field::WeekOfYear);
            break;
        case u'm':
            // Only one or two "m" can be minutes; "hh:mmm" still gives a short month name.
            used = std::min<qsizetype>(n, 4);
            if (used <= 2 && afterHour)
                add(used == 1 ? Field::Minute : Field::Minute2);
            else if (used == 1)
                add(Field::Month);
            else if (used == 2)
                add(Field::Month2);
            else
                add(used == 3 ? Field::MonthShortName : Field::MonthLongName);
            break;
        case u'q':
            add(Field::Quarter);
            break;
        case u'y':
            // Three "y" are no code of their own; n >= 4 always consumes exactly four.
            used = n >= 4 ? 4 : std::min<qsizetype>(n, 2);
            add(used == 1 ? Field::DayOfYear : used == 2 ? Field::Year2 : Field::Year4);
            break;
        case u'h':
            used = std::min<qsizetype>(n, 2);
            add(used == 1 ? Field::Hour : Field::Hour2);
            isHour = true;
            break;
        case u'n':
            used = std::min<qsizetype>(n, 2);
            add(used == 1 ? Field::Minute : Field::Minute2);
            break;
        case u's':
            used = std::min<qsizetype>(n, 2);
            add(used == 1 ? Field::Second : Field::Second2);
            break;
        case u't':
            // Fewer than five "t" are kept as one literal "t" each, one per turn of the loop.
            if (n >= 5) {
                add(Field::LongTime);
                used = 5;
            } else {
                add(Field::Literal, QString(pattern[i]));
                literal = true;
            }
            break;
        // The separators come from the given locale, not from the pattern: "/" becomes the first
        // separator of its short date format.
        case u'/':
            add(Field::Literal, separatorOf(locale.dateFormat(QLocale::ShortFormat), u"/"_s));
            literal = true;
            break;
        case u':':
            add(Field::Literal, separatorOf(locale.timeFormat(QLocale::ShortFormat), u":"_s));
            literal = true;
            break;
        default:
            add(Field::Literal, QString(pattern[i]));
            literal = true;
            break;
        }
        // Any field other than an hour ends the minute reading of "m", so in "h ss m" the "m" is a
        // month.
        if (!literal)
            afterHour = isHour;
        i += used;
    }
    return parsed;
}

QString tokenText(const Token& token, const QDateTime& when, bool twelveHours, const QLocale& locale)
{
    const QDate date = when.date();
    const QTime time = when.time();
    // 0 shows as 12 and 13 as 1 in twelve-hour form.
    const int hour = twelveHours ? (time.hour() % 12 == 0 ? 12 : time.hour() % 12) : time.hour();
    switch (token.field) {
    case Field::Literal:
        return token.text;
    case Field::GeneralDate:
        return DateFormats::generalDate(when);
    case Field::Day:
        return QString::number(date.day());
    case Field::Day2:
        return twoDigits(date.day());
    case Field::DayShortName:
        return locale.standaloneDayName(date.dayOfWeek(), QLocale::ShortFormat);
    case Field::DayLongName:
        return locale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat);
    case Field::ShortDate:
        return DateFormats::shortDate(date);
    case Field::LongDate:
        return DateFormats::longDate(date);
    case Field::WeekDay:
        return QString::number(weekDayNumber(date, locale));
    case Field::WeekOfYear:
        return QString::number(weekOfYear(date, locale));
    case Field::Month:
        return QString::number(date.month());
    case Field::Month2:
        return twoDigits(date.month());
    case Field::MonthShortName:
        return locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
    case Field::MonthLongName:
        return locale.standaloneMonthName(date.month(), QLocale::LongFormat);
    case Field::Minute:
        return QString::number(time.minute());
    case Field::Minute2:
        return twoDigits(time.minute());
    case Field::Quarter:
        // Months 1..3 give 1, 10..12 give 4.
        return QString::number((date.month() - 1) / 3 + 1);
    case Field::DayOfYear:
        return QString::number(date.dayOfYear());
    case Field::Year2:
        // The year 2005 gives "05".
        return twoDigits(date.year() % 100);
    case Field::Year4:
        return QString::number(date.year());
    case Field::Hour:
        return QString::number(hour);
    case Field::Hour2:
        return twoDigits(hour);
    case Field::Second:
        return QString::number(time.second());
    case Field::Second2:
        return twoDigits(time.second());
    case Field::LongTime:
        return DateFormats::longTime(time);
    case Field::AmPm:
        // The marker is chosen by the 24-hour hour: 12:00 and later are afternoon.
        return amPmText(token.text, time.hour() >= 12, locale);
    }
    return {};
}

// The format of a date bracket: its content up to a "-1" after the first character.
QString patternOf(const QString& content)
{
    // The search starts after the first character, so a content that begins with "-1" has no
    // shift.
    const qsizetype minus = content.indexOf(u"-1"_s, 1);
    return minus < 0 ? content : content.left(minus);
}

// The time a date bracket formats: now, or moved back by one unit of the format's last letter after "-1".
QDateTime shiftedTime(const QString& content, const QDateTime& now)
{
    const QString pattern = patternOf(content);
    // Everything after the "-1" is ignored, both for the pattern and for the shift.
    if (pattern.isEmpty() || pattern.size() == content.size())
        return now;
    // The unit is the last character of the pattern itself, so "dd.mm.yyyy-1" moves back one day,
    // like any pattern ending in "d", "y" or "w".
    switch (pattern.back().toLower().unicode()) {
    case u'd':
    case u'y':
    case u'w':
        return now.addDays(-1);
    case u'm':
        return now.addMonths(-1);
    case u'q':
        return now.addMonths(-3);
    case u'h':
        return now.addSecs(-3600);
    case u'n':
        return now.addSecs(-60);
    case u's':
        return now.addSecs(-1);
    default: // no unit: the time stays
        return now;
    }
}

// What a formatted text says about the time that made it; -1 and invalid mean not said.
struct ReadFields {
    int year = -1;
    int year2 = -1;
    int month = -1;
    int day = -1;
    int dayOfWeek = -1; // 1 Monday .. 7 Sunday
    int weekDay = -1;   // counted from the locale's first day
    int weekOfYear = -1;
    int quarter = -1;
    int dayOfYear = -1;
    int hour = -1;   // 0..23
    int hour12 = -1; // 1..12, shown with an AM/PM marker
    int minute = -1;
    int second = -1;
    // 0 morning, 1 afternoon, as read from an AM/PM marker.
    int afternoon = -1;
    // Set by the whole-value fields (short, long and general date, long time); they then fix the
    // date or time outright.
    QDate date;
    QTime time;
};

// Records a value; false when the text said another one before.
bool record(int& field, int value)
{
    // Two fields naming the same value, such as "d" and "dd", must read the same number.
    if (field >= 0 && field != value)
        return false;
    field = value;
    return true;
}

template <typename T> bool recordValid(T& field, const T& value)
{
    // An unreadable date or time fails the split just as a conflicting one does.
    if (!value.isValid() || (field.isValid() && field != value))
        return false;
    field = value;
    return true;
}

// The digits a numeric field writes: at least minDigits, at most maxDigits, and no leading zero unless it
// always writes two digits.
struct Digits {
    int minDigits;
    int maxDigits;
};

// Maps each numeric field to its digit rule and the ReadFields member it fills; name and
// whole-value fields give nothing.
std::optional<std::pair<Digits, int ReadFields::*>> numericField(Field field)
{
    switch (field) {
    case Field::Day:
        return {{{1, 2}, &ReadFields::day}};
    case Field::Day2:
        return {{{2, 2}, &ReadFields::day}};
    case Field::WeekDay:
        return {{{1, 1}, &ReadFields::weekDay}};
    case Field::WeekOfYear:
        return {{{1, 2}, &ReadFields::weekOfYear}};
    case Field::Month:
        return {{{1, 2}, &ReadFields::month}};
    case Field::Month2:
        return {{{2, 2}, &ReadFields::month}};
    case Field::Minute:
        return {{{1, 2}, &ReadFields::minute}};
    case Field::Minute2:
        return {{{2, 2}, &ReadFields::minute}};
    case Field::Quarter:
        return {{{1, 1}, &ReadFields::quarter}};
    case Field::DayOfYear:
        return {{{1, 3}, &ReadFields::dayOfYear}};
    case Field::Year2:
        return {{{2, 2}, &ReadFields::year2}};
    case Field::Year4:
        // A four-"y" year may be read from one to four digits, as QString::number writes year 5 as
        // "5".
        return {{{1, 4}, &ReadFields::year}};
    case Field::Hour:
        return {{{1, 2}, &ReadFields::hour}};
    case Field::Hour2:
        return {{{2, 2}, &ReadFields::hour}};
    case Field::Second:
        return {{{1, 2}, &ReadFields::second}};
    case Field::Second2:
        return {{{2, 2}, &ReadFields::second}};
    default:
        return std::nullopt;
    }
}

// Reads a text against a parsed format: every way the text can be split into the format's parts is tried,
// and a split counts when a real time formats to exactly that text.
// One formatted text and the format it should come from.
struct Segment {
    ParsedFormat format;
    QString text;
};

class FormatReader {
public:
    // The reader keeps references to segments and locale; both must outlive it.
    FormatReader(const QList<Segment>& segments, const QLocale& locale) : m_segments(segments), m_locale(locale) {}

    bool matches() { return read(0, 0, ReadFields()); }

private:
    // The number of candidate dates formatted and compared, counted over the whole reader; past it
    // the text counts as not produced even when a later date would give it.
    static constexpr int MaxTimesTried = 64;

    const QList<Segment>& m_segments;
    const QLocale& m_locale;
    // Moved forward by read when one segment's text is used up and restored after, so it always
    // names the segment whose tokens are being read.
    qsizetype m_segment = 0; // the segment being read
    int m_timesTried = 0;

    const QString& currentText() const { return m_segments[m_segment].text; }

    bool startsWithAt(qsizetype pos, const QString& part) const
    {
        // An empty literal or marker never matches, so such a token fails the split.
        return !part.isEmpty() && QStringView(currentText()).sliced(pos).startsWith(part);
    }

    // Depth-first search: each token offers its possible readings in turn, and the first reading
    // whose rest of the text also reads, down to someTimeGives at the end of the last segment,
    // wins. fields is copied for each try, so a failed branch leaves nothing behind.
    bool read(qsizetype tokenIndex, qsizetype pos, const ReadFields& fields)
    {
        const ParsedFormat& format = m_segments[m_segment].format;
        if (tokenIndex == format.tokens.size()) {
            // A segment's tokens must use its whole text; only then does the next segment start.
            if (pos != currentText().size())
                return false;
            if (m_segment + 1 == m_segments.size())
                return someTimeGives(fields);
            ++m_segment; // the next segment's text, read from its start
            const bool matched = read(0, 0, fields);
            --m_segment;
            return matched;
        }
        const Token& token = format.tokens[tokenIndex];
        const auto next = [&](qsizetype length, const ReadFields& more) {
            return read(tokenIndex + 1, pos + length, more);
        };
        if (token.field == Field::Literal)
            return startsWithAt(pos, token.text) && next(token.text.size(), fields);
        if (const auto numeric = numericField(token.field)) {
            // In a twelve-hour pattern "h" and "hh" fill hour12, so a "3" is not taken as 03:00
            // without the marker.
            const bool twelveHours = format.twelveHours && numeric->second == &ReadFields::hour;
            return readNumber(pos, numeric->first, twelveHours ? &ReadFields::hour12 : numeric->second, fields, next);
        }
        switch (token.field) {
        case Field::DayShortName:
        case Field::DayLongName:
        case Field::MonthShortName:
        case Field::MonthLongName:
            return readName(token.field, pos, fields, next);
        case Field::AmPm:
            // Morning is tried before afternoon; record rejects a second marker that says the
            // other half.
            for (int afternoon = 0; afternoon < 2; ++afternoon) {
                ReadFields more = fields;
                const QString marker = amPmText(token.text, afternoon == 1, m_locale);
                if (startsWithAt(pos, marker) && record(more.afternoon, afternoon) && next(marker.size(), more))
                    return true;
            }
            return false;
        default:
            return readWhole(token.field, pos, fields, next);
        }
    }

    // Lengths run from the shortest up. "12" for Day tries day 1 first and, when the rest does not
    // read, day 12.
    template <typename Next>
    bool readNumber(qsizetype pos, Digits digits, int ReadFields::*field, const ReadFields& fields,
                    const Next& next) const
    {
        for (int length = digits.minDigits; length <= digits.maxDigits && pos + length <= currentText().size();
             ++length) {
            const QStringView number = QStringView(currentText()).sliced(pos, length);
            // A longer number holds the same non-digit, so the first one ends all lengths.
            if (!std::all_of(number.begin(), number.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
                return false;
            // A longer number starts with the same zero, so none of them can be written either;
            // "05" is thus no Day but is a Day2.
            if (length > digits.minDigits && number.front() == u'0')
                return false;
            ReadFields more = fields;
            if (record(more.*field, number.toInt()) && next(length, more))
                return true;
        }
        return false;
    }

    // Names are tried in day or month order; a name that is the start of another may be taken
    // first and then left by backtracking.
    template <typename Next> bool readName(Field field, qsizetype pos, const ReadFields& fields, const Next& next)
    {
        const bool isDay = field == Field::DayShortName || field == Field::DayLongName;
        const QLocale::FormatType type =
            field == Field::DayShortName || field == Field::MonthShortName ? QLocale::ShortFormat : QLocale::LongFormat;
        for (int n = 1; n <= (isDay ? 7 : 12); ++n) {
            const QString name = isDay ? m_locale.standaloneDayName(n, type) : m_locale.standaloneMonthName(n, type);
            ReadFields more = fields;
            if (startsWithAt(pos, name) && record(isDay ? more.dayOfWeek : more.month, n) && next(name.size(), more))
                return true;
        }
        return false;
    }

    // Short and long dates and times, the general date: each possible length read back as a whole.
    template <typename Next> bool readWhole(Field field, qsizetype pos, const ReadFields& fields, const Next& next)
    {
        // These fields are read with the system locale and the DateFormats formats, not the
        // reader's locale.
        const QLocale system = QLocale::system();
        // The longest part is tried first, down to one character.
        for (qsizetype end = currentText().size(); end > pos; --end) {
            const QString part = currentText().sliced(pos, end - pos);
            ReadFields more = fields;
            bool read = false;
            if (field == Field::ShortDate)
                read = recordValid(more.date, system.toDate(part, DateFormats::shortDateFormat()));
            else if (field == Field::LongDate)
                read = recordValid(more.date, system.toDate(part, DateFormats::longDateFormat()));
            else if (field == Field::LongTime)
                read = recordValid(more.time, system.toTime(part, DateFormats::longTimeFormat()));
            else if (const QDateTime general = DateFormats::parseGeneralDate(part); general.isValid())
                read = recordValid(more.date, general.date()) && recordValid(more.time, general.time());
            if (read && next(part.size(), more))
                return true;
        }
        return false;
    }

    // Only the fields the text named are checked; -1 leaves a field open.
    bool dateFits(const QDate& date, const ReadFields& f) const
    {
        return (f.month < 0 || date.month() == f.month) && (f.day < 0 || date.day() == f.day) &&
               (f.dayOfWeek < 0 || date.dayOfWeek() == f.dayOfWeek) &&
               (f.weekDay < 0 || weekDayNumber(date, m_locale) == f.weekDay) &&
               (f.weekOfYear < 0 || weekOfYear(date, m_locale) == f.weekOfYear) &&
               (f.quarter < 0 || (date.month() - 1) / 3 + 1 == f.quarter) &&
               (f.dayOfYear < 0 || date.dayOfYear() == f.dayOfYear);
    }

    QTime timeOf(const ReadFields& f) const
    {
        if (f.time.isValid())
            return f.time;
        // Takes the first hour that agrees with every hour field; with only hour12 and no marker,
        // "3" gives 03:00. Unread minutes and seconds are 0, and a minute over 59 makes the time
        // invalid.
        for (int hour = 0; hour < 24; ++hour) {
            const int shown = hour % 12 == 0 ? 12 : hour % 12;
            if ((f.hour < 0 || hour == f.hour) && (f.hour12 < 0 || shown == f.hour12) &&
                (f.afternoon < 0 || (hour >= 12) == (f.afternoon == 1)))
                return QTime(hour, std::max(f.minute, 0), std::max(f.second, 0));
        }
        return {};
    }

    QList<int> yearsOf(const ReadFields& f) const
    {
        if (f.date.isValid())
            return {f.date.year()};
        if (f.year >= 0)
            return {f.year};
        // A two-digit year is tried in three centuries, 1900 + 05, 2000 + 05 and 2100 + 05.
        if (f.year2 >= 0)
            return {1900 + f.year2, 2000 + f.year2, 2100 + f.year2};
        // Nothing names the year: the years 2000 to 2099 are tried.
        QList<int> century; // every combination of week day, day and leap year
        for (int year = 2000; year < 2100; ++year)
            century.append(year);
        return century;
    }

    // Whether a time that agrees with the fields formats to exactly the text.
    bool someTimeGives(const ReadFields& f)
    {
        // No hour agreeing with the fields means no time can give the text.
        const QTime time = timeOf(f);
        if (!time.isValid())
            return false;
        for (const int year : yearsOf(f)) {
            const QDate first = f.date.isValid() ? f.date : QDate(year, 1, 1);
            const QDate last = f.date.isValid() ? f.date : QDate(year, 12, 31);
            // Each day of each candidate year is visited; a whole date read from the text is the
            // only day tried.
            for (QDate date = first; date.isValid() && date <= last; date = date.addDays(1)) {
                if (!dateFits(date, f) || (f.year2 >= 0 && date.year() % 100 != f.year2))
                    continue;
                // Only days that fit the fields count toward the cap. For "mm" read as "05",
                // January to April are skipped and 1 May 2000 is the first day formatted.
                if (++m_timesTried > MaxTimesTried)
                    return false;
                const auto gives = [&](const Segment& segment) {
                    QString formatted;
                    for (const Token& token : segment.format.tokens)
                        formatted += tokenText(token, QDateTime(date, time), segment.format.twelveHours, m_locale);
                    return formatted == segment.text;
                };
                // The same date and time must give the text of every segment, so "dd" reading "31"
                // and "mm" reading "02" in one time fail together.
                if (std::all_of(m_segments.begin(), m_segments.end(), gives))
                    return true;
            }
        }
        return false;
    }
};

} // namespace

namespace DateFormatVariable {

// An empty content writes the general date, the same as the pattern "c".
QString expand(const QString& content, const QDateTime& now, const QLocale& locale)
{
    // The shift and the pattern both come from the one content, so "yyyy-1" writes yesterday's
    // year.
    if (content.isEmpty())
        return DateFormats::generalDate(now);
    return format(shiftedTime(content, now), patternOf(content), locale);
}

// A single content and its text read as one segment.
bool canProduce(const QString& content, const QString& text, const QLocale& locale)
{
    return canProduceTogether({{content, text}}, locale);
}

// Returns true for an empty list.
bool canProduceTogether(const QList<Produced>& parts, const QLocale& locale)
{
    QList<Segment> segments;
    // An empty content is read as "c", matching expand.
    for (const Produced& part : parts)
        segments.append({parse(part.content.isEmpty() ? u"c"_s : patternOf(part.content), locale), part.text});
    // Parts moved back by different units read different times: each is read alone then.
    const QDateTime reference(QDate(2001, 3, 31), QTime(12, 30, 30));
    // Each shift is applied to one fixed time to see whether they agree: from 31 March 2001,
    // "mm-1" gives 28 February while "dd-1" gives 30 March, so such parts are read alone.
    const bool oneTime = std::all_of(parts.begin(), parts.end(), [&](const Produced& part) {
        return shiftedTime(part.content, reference) == shiftedTime(parts.front().content, reference);
    });
    if (oneTime)
        return segments.isEmpty() || FormatReader(segments, locale).matches();
    return std::all_of(segments.begin(), segments.end(),
                       [&](const Segment& segment) { return FormatReader({segment}, locale).matches(); });
}

// Parses the pattern anew on each call and writes each token in turn; the time is used as given,
// with no "-1" shift.
QString format(const QDateTime& when, const QString& pattern, const QLocale& locale)
{
    const ParsedFormat parsed = parse(pattern, locale);
    QString out;
    for (const Token& token : parsed.tokens)
        out += tokenText(token, when, parsed.twelveHours, locale);
    return out;
}

} // namespace DateFormatVariable
