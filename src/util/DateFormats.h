#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The system's date and time formats as the program shows and stores them: the locale's formats, with a
// two-digit year in the short date widened to four digits and the time zone left out of the long time
// (German: dd.MM.yyyy and HH:mm:ss).
namespace DateFormats {
QString shortDateFormat();
QString longDateFormat();
QString longTimeFormat();
QString shortTimeFormat();

QString shortDate(const QDate& date);
QString longDate(const QDate& date);
QString longTime(const QTime& time);
QString shortTime(const QTime& time);
// Short date, a blank and long time ("15.03.2024 14:30:05"); a time of 00:00:00 is left out.
QString generalDate(const QDateTime& dateTime);
// Reads a text written by generalDate (also a bare short date); invalid when it is not one.
QDateTime parseGeneralDate(const QString& text);

// Dates in file names (versions, logs): the locale's short date and long time where the locale writes them with
// ASCII digits, in day-month-year or year-month-day order and with a 24-hour clock, so that a folder's names
// read as the user reads dates; otherwise the ISO form (2026-12-13 17:48:56), whose names sort by date.
// fileNameDate leaves a time of 00:00:00 out, as generalDate does.
QString fileNameDay(const QDate& date, const QLocale& locale);
QString fileNameDate(const QDateTime& dateTime, const QLocale& locale);
QString fileNameDay(const QDate& date);
QString fileNameDate(const QDateTime& dateTime);
} // namespace DateFormats

// Serial dates: days since 30 December 1899 as a double, the fraction being the time of day, local time.
namespace SerialDate {
double fromDateTime(const QDateTime& dateTime);
QDateTime toDateTime(double serial);
} // namespace SerialDate
