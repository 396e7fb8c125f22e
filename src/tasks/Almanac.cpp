/*
 * Turns a picked day into a six-day range of "yyyy-MM-dd" texts, reads the almanac rows of that
 * range from DAYS, finds one day among them, and stores the wedding date in a transaction of its
 * own.
 */
#include "tasks/Almanac.h"

#include "store/AccountParams.h"
#include "store/Statement.h"
#include "store/Transaction.h"

using namespace Qt::StringLiterals;

namespace Almanac {

QString DayText(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

Range RangeOf(const QDate& picked)
{
    // Both ends are included, hence kDaysShown - 1: a picked day D runs to D plus five days.
    return {DayText(picked), DayText(picked.addDays(kDaysShown - 1))};
}

QString Caption(const Range& range)
{
    return u"黄道吉日："_s + range.from + u"至"_s + range.to;
}

QDate StartDay(const QString& storedDate, const QDate& today)
{
    const QDate stored = QDate::fromString(storedDate.trimmed(), u"yyyy-MM-dd"_s);
    // A text that does not parse, or a day before kFirstDay, gives today instead.
    return stored.isValid() && stored >= kFirstDay ? stored : today;
}

QList<AlmanacDay> ReadDays(const QSqlDatabase& db, const Range& range)
{
    Statement s(db, u"SELECT GONGLI, NONGLI, JIEQI, YI, JI, CHENG, CHONG, TAI, ZHENG, SHA "
                    "FROM DAYS WHERE GONGLI >= ? AND GONGLI <= ? ORDER BY GONGLI"_s);
    s.bind(range.from).bind(range.to).exec();
    QList<AlmanacDay> days;
    while (s.next()) {
        days.append({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6),
                     s.text(7), s.text(8), s.text(9)});
    }
    return days;
}

const AlmanacDay* DayOf(const QList<AlmanacDay>& rows, const QString& gongli)
{
    for (const AlmanacDay& day : rows) {
        // The first match is returned; the pointer points into rows and holds only while rows is
        // unchanged.
        if (day.gongli == gongli)
            return &day;
    }
    return nullptr;
}

void StoreMarryDate(const QSqlDatabase& db, const QString& date)
{
    // If setValue raises, commit is never reached and the change is not kept.
    Transaction transaction(db);
    AccountParams(db).setValue(AccountParams::MarryDate, date);
    transaction.commit();
}

} // namespace Almanac
