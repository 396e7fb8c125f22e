#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The almanac of the template (DAYS) and the wedding date (PARAM MARRY_DATE), without windows.

// One day of the almanac, by its solar date "yyyy-MM-dd".
struct AlmanacDay
{
    QString gongli; // solar date
    QString nongli; // lunar date
    QString jieqi;  // solar term
    QString yi;     // good for
    QString ji;     // bad for
    QString cheng;
    QString chong;
    QString tai; // the foetus god's place
    QString zheng;
    QString sha;
};

namespace Almanac {

// The calendar offers no day before the almanac's first.
inline const QDate kFirstDay(2008, 1, 1);
// A picked day and the five after it.
inline constexpr int kDaysShown = 6;

// "yyyy-MM-dd", the form of GONGLI and MARRY_DATE.
QString DayText(const QDate& date);

// The picked day's range: from the day itself to five days later, both included.
struct Range
{
    QString from;
    QString to;
};
Range RangeOf(const QDate& picked);

// The caption over the day cards: "黄道吉日：" + from + "至" + to.
QString Caption(const Range& range);

// The day the calendar opens on: the stored wedding date when it is a "yyyy-MM-dd" date the
// calendar can show, otherwise today.
QDate StartDay(const QString& storedDate, const QDate& today);

// The almanac rows of the range, in date order. Raises SqlError.
QList<AlmanacDay> ReadDays(const QSqlDatabase& db, const Range& range);

// The row of one day in rows, or nullptr.
const AlmanacDay* DayOf(const QList<AlmanacDay>& rows, const QString& gongli);

// Stores the wedding date; a database without the MARRY_DATE row gets one. Raises SqlError.
void StoreMarryDate(const QSqlDatabase& db, const QString& date);

} // namespace Almanac
