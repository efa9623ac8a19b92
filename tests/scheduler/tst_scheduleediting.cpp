/*
 * Tests the ScheduleEditing helpers that need no dialog. They convert list keys to stored minutes
 * and back, check typed times of day, compute the last start given to new weekly and monthly
 * definitions, and tell whether a time of day has already passed today. The data-driven tests pair
 * a _data function that builds rows with a test that fetches one row and compares a helper's
 * result.
 */
#include "scheduler/ScheduleEditing.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestScheduleEditing : public QObject {
    Q_OBJECT

private slots:
    void minutesRoundTripThroughTheListKeys_data();
    void minutesRoundTripThroughTheListKeys();
    void timesOfDay_data();
    void timesOfDay();
    void lastStartOfNewDefinitions_data();
    void lastStartOfNewDefinitions();
    void timeOfDayPassedToday();
};

// An n key holds minutes and an h key holds hours times 60, so h=3 gives 180 and keyOfMinutes(180)
// shows h=3 again.
void TestScheduleEditing::minutesRoundTripThroughTheListKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("shownAgain"); // the key that shows the stored minutes again
    QTest::addRow("10 Minuten") << u"n=10"_s << 10 << u"n=10"_s;
    QTest::addRow("60 Minuten") << u"n=60"_s << 60 << u"n=60"_s;
    QTest::addRow("3 Stunden") << u"h=3"_s << 180 << u"h=3"_s;
    QTest::addRow("12 Stunden") << u"h=12"_s << 720 << u"h=12"_s;
    // A key with another letter yields 0 minutes, and 0 comes back as n=0, so this round trip does
    // not return its input.
    QTest::addRow("no list key") << u"d=3"_s << 0 << u"n=0"_s;
}

void TestScheduleEditing::minutesRoundTripThroughTheListKeys()
{
    QFETCH(QString, key);
    QFETCH(int, minutes);
    QFETCH(QString, shownAgain);
    QCOMPARE(ScheduleEditing::minutesOfKey(key), minutes);
    QCOMPARE(ScheduleEditing::keyOfMinutes(minutes), shownAgain);
}

// Accepted: hour, colon, two-digit minute, with or without a leading zero. Rejected: hours past
// 23, minutes past 59, a seconds part, a missing colon, or words.
void TestScheduleEditing::timesOfDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addRow("listed") << u"07:00"_s << true;
    QTest::addRow("typed without leading zero") << u"7:30"_s << true;
    QTest::addRow("midnight") << u"00:00"_s << true;
    QTest::addRow("hour 25") << u"25:00"_s << false;
    QTest::addRow("minute 60") << u"12:60"_s << false;
    QTest::addRow("seconds, which the scheduler does not read") << u"7:30:00"_s << false;
    QTest::addRow("no colon") << u"0730"_s << false;
    QTest::addRow("words") << u"mittags"_s << false;
}

void TestScheduleEditing::timesOfDay()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(ScheduleEditing::isTimeOfDay(text), valid);
}

// The last start is the latest date on or before the saving day that falls on the chosen week day
// or day of the month, at the given time. The saving day itself counts when it matches.
void TestScheduleEditing::lastStartOfNewDefinitions_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("day"); // week day (Monday = 1) or day of the month
    QTest::addColumn<QDateTime>("lastStart");
    const QDate wednesday(2024, 3, 13);
    const QDate sunday(2024, 3, 17);
    QTest::addRow("Monday, saved on a Wednesday: this week's Monday")
        << true << wednesday << 1 << QDateTime(QDate(2024, 3, 11), QTime(12, 0));
    // Friday (5) of this week is still ahead of Wednesday (3), so the start goes back five days to
    // the previous Friday.
    QTest::addRow("Friday, saved on a Wednesday: last week's Friday")
        << true << wednesday << 5 << QDateTime(QDate(2024, 3, 8), QTime(12, 0));
    QTest::addRow("Wednesday, saved on a Wednesday: today")
        << true << wednesday << 3 << QDateTime(wednesday, QTime(12, 0));
    QTest::addRow("Monday, saved on a Sunday: six days ago")
        << true << sunday << 1 << QDateTime(QDate(2024, 3, 11), QTime(12, 0));
    QTest::addRow("the 15th, saved on the 10th: last month's")
        << false << QDate(2024, 3, 10) << 15 << QDateTime(QDate(2024, 2, 15), QTime(12, 0));
    QTest::addRow("the 15th, saved on the 15th: today")
        << false << QDate(2024, 3, 15) << 15 << QDateTime(QDate(2024, 3, 15), QTime(12, 0));
    // The 28th has not come yet in January, so the start falls on the 28th of December of the year
    // before.
    QTest::addRow("the 28th, saved on 5 January: last December's")
        << false << QDate(2024, 1, 5) << 28 << QDateTime(QDate(2023, 12, 28), QTime(12, 0));
}

void TestScheduleEditing::lastStartOfNewDefinitions()
{
    QFETCH(bool, weekly);
    QFETCH(QDate, today);
    QFETCH(int, day);
    QFETCH(QDateTime, lastStart);
    const QDateTime computed = weekly ? ScheduleEditing::weeklyLastStart(today, day, u"12:00"_s)
                                      : ScheduleEditing::monthlyLastStart(today, day, u"12:00"_s);
    QCOMPARE(computed, lastStart);
}

void TestScheduleEditing::timeOfDayPassedToday()
{
    // The whole moment is compared with today's time of day: at 14:00:00 the 14:00 minute has not
    // passed, but one second later it has.
    const QDateTime twoPm(QDate(2024, 3, 15), QTime(14, 0));
    QVERIFY(ScheduleEditing::timeOfDayPassed(twoPm, u"12:00"_s));
    QVERIFY(!ScheduleEditing::timeOfDayPassed(twoPm, u"14:00"_s)); // the minute itself is still to run
    QVERIFY(!ScheduleEditing::timeOfDayPassed(twoPm, u"18:00"_s));
    QVERIFY(ScheduleEditing::timeOfDayPassed(twoPm.addSecs(1), u"14:00"_s));
}

QTEST_GUILESS_MAIN(TestScheduleEditing)
#include "tst_scheduleediting.moc"
