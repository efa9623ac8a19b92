#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// An age a historized copy must have passed before it is removed: a count of days, weeks or months.
struct AgeLimit {
    enum class Unit { Days, Weeks, Months };
    Unit unit = Unit::Days;
    int count = 1;

    // The choices the old-versions wizard offers, keyed by the unit's letter and the count ("d1" ... "m12").
    static std::optional<AgeLimit> fromKey(const QString& key);
    QString key() const;

    // The copy last changed at modified has passed the limit at now (both local time):
    // - days: more than count day boundaries (local midnights) lie between the two;
    // - weeks: more than 7 x count day boundaries;
    // - months: at least count whole calendar months, a month counting only once its day and time of day
    //   have been reached.
    bool isPassed(const QDateTime& modified, const QDateTime& now) const;
};

// The local midnights between from and to (negative when to lies before from).
int dayBoundariesBetween(const QDateTime& from, const QDateTime& to);
// The whole calendar months from from to to: years x 12 + months, less one while the day and time of day of
// from have not been reached in to's month.
int wholeMonthsBetween(const QDateTime& from, const QDateTime& to);

// Which historized copies a clean-up removes; the current copy of a file (its name without a stamp) is never
// one of them.
struct RetentionRule {
    enum class Mode {
        AllHistory, // every historized copy
        OlderThan,  // the copies whose own modification time has passed age
        KeepLast,   // all but the keepLast newest copies of each file
    };
    Mode mode = Mode::AllHistory;
    AgeLimit age;
    int keepLast = 1;
};
