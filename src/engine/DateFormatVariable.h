#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

// Date variables of backup paths: a bracket such as [dd], [mmmm-1] or [w] is a date format applied to the
// current time, in the letters of the classic Format function, with the locale's names, separators and
// first day of the week.
namespace DateFormatVariable {

// The content of a date bracket applied to now. "-1" after the first character moves the time back by one
// unit first: the format's last letter names it (d day, m month, y day of the year, w week day, q quarter,
// h hour, n minute, s second), so "mm-1" gives the previous month and "yyyy-1" the previous day.
QString expand(const QString& content, const QDateTime& now, const QLocale& locale);

// Whether expand gives exactly text for the content at some time: "Montag" for "dddd" in German,
// "2024-03-05" for "yyyy-mm-dd", never "2024-13-45" nor "Fotos".
bool canProduce(const QString& content, const QString& text, const QLocale& locale);

// A date bracket and the text it should have given.
struct Produced {
    QString content;
    QString text;
};
// Whether the date brackets of one folder name, expanded at the same moment, can give exactly these texts
// together: "[w] - [dddd]" gives "1 - Montag" but never "3 - Montag". Brackets moved back by different units
// are each checked alone.
bool canProduceTogether(const QList<Produced>& parts, const QLocale& locale);

// Formats a time with the letters d, dd, ddd, dddd, ddddd (short date), dddddd (long date), w, ww, m, mm,
// mmm, mmmm, q, y, yy, yyyy, h, hh, n, nn, s, ss, ttttt (long time), c (general date), AM/PM, am/pm, A/P,
// a/p, AMPM, "/" and ":" (the locale's separators); quoted text and a character after "\" are literal, and
// so is every other character. Letters are matched regardless of case; m after h or hh is the minute.
QString format(const QDateTime& when, const QString& pattern, const QLocale& locale);

} // namespace DateFormatVariable
