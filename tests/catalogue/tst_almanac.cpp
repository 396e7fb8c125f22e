// The almanac window: the picked day and the five after it, the nine boxes of the picked day,
// storing the wedding date and the countdown that follows it.
#include "CatalogueFixture.h"
#include "tasks/TFormDays.h"
#include "tasks/TaskPane.h"
#include "tasks/TaskRules.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed today makes the default date and the countdown independent of the clock.
const QDate kToday(2008, 3, 20);

// Almanac rows for 2008-03-28 .. 2008-04-06, stored out of date order; 2008-04-02 is missing.
void addDays(CatalogueFixture& f)
{
    QList<QDate> days;
    for (QDate d(2008, 4, 6); d >= QDate(2008, 3, 28); d = d.addDays(-1)) {
        if (d != QDate(2008, 4, 2))
            days.append(d);
    }
    for (const QDate& d : days) {
        const QString day = d.toString(u"yyyy-MM-dd"_s);
        // Each day's lunar, 宜 and 忌 texts carry the date itself, so a box showing one proves which
        // row it came from; the other columns are the same for every day.
        f.exec(u"INSERT INTO DAYS VALUES (?, ?, '', ?, ?, '满', '冲', '占门床', '癸亥', '东')",
               {day, u"农历"_s + day, u"宜"_s + day, u"忌"_s + day});
    }
}

QString box(TFormDays& window, int number)
{
    // The nine boxes are the line edits named Edit1 to Edit9.
    return window.findChild<QLineEdit*>(u"Edit"_s + QString::number(number))->text();
}

QStringList shownDates(const TFormDays& window)
{
    QStringList dates;
    for (const AlmanacDay& day : window.shownDays())
        dates.append(day.gongli);
    return dates;
}

} // namespace

class TestAlmanac : public QObject
{
    Q_OBJECT

private slots:
    void pickedDayAndFiveMore();
    void boxesTakeThePickedDaysOwnRow();
    void opensOnStoredDateOrToday_data();
    void opensOnStoredDateOrToday();
    void storingTheDateMovesTheCountdown();
    void missingDateRowIsAdded();
};

void TestAlmanac::pickedDayAndFiveMore()
{
    CatalogueFixture f;
    addDays(f);
    TFormDays window(f.db());
    window.setToday(kToday);
    window.Prepare();
    // Picking 03-30 asks for 03-30 through 04-04, six days. 04-02 has no row, so five are shown,
    // while the caption still names the full range.
    window.calendar()->setSelectedDate(QDate(2008, 3, 30));
    QCOMPARE(shownDates(window), QStringList({u"2008-03-30"_s, u"2008-03-31"_s, u"2008-04-01"_s,
                                              u"2008-04-03"_s, u"2008-04-04"_s}));
    QCOMPARE(window.findChild<QLabel*>(u"pnUsersCaption"_s)->text(),
             u"黄道吉日：2008-03-30至2008-04-04"_s);
    QCOMPARE(window.findChild<QLabel*>(u"LabelSelect"_s)->text(), u"2008-03-30"_s);
    // Box 1 holds the lunar text, box 3 the 宜 text and box 9 the last column of the row.
    QCOMPARE(box(window, 1), u"农历2008-03-30"_s);
    QCOMPARE(box(window, 3), u"宜2008-03-30"_s);
    QCOMPARE(box(window, 9), u"东"_s);
    // One card per day shown, in date order.
    QCOMPARE(window.findChildren<QFrame*>(QRegularExpression(u"^Card"_s)).size(), 5);
    // The calendar cannot go before 2008-01-01; the stored-date rows below depend on this.
    QCOMPARE(window.calendar()->minimumDate(), QDate(2008, 1, 1));
}

void TestAlmanac::boxesTakeThePickedDaysOwnRow()
{
    CatalogueFixture f;
    addDays(f);
    TFormDays window(f.db());
    window.setToday(kToday);
    window.Prepare();
    window.calendar()->setSelectedDate(QDate(2008, 4, 2)); // no row of its own
    // The window still starts at the picked day, so the first day shown is the next stored one,
    // 04-03. The boxes stay empty instead of taking that day's row.
    QCOMPARE(shownDates(window).first(), u"2008-04-03"_s);
    for (int number = 1; number <= 9; ++number)
        QVERIFY(box(window, number).isEmpty());
    window.calendar()->setSelectedDate(QDate(2008, 4, 20)); // nothing at all
    // Past the stored rows nothing is shown, yet the caption still covers the picked day plus
    // five: 04-20 to 04-25.
    QVERIFY(window.shownDays().isEmpty());
    QCOMPARE(window.findChild<QLabel*>(u"pnUsersCaption"_s)->text(),
             u"黄道吉日：2008-04-20至2008-04-25"_s);
}

void TestAlmanac::opensOnStoredDateOrToday_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("opensOn");
    QTest::newRow("no date") << QString() << kToday;
    QTest::newRow("stored date") << u"2008-04-01"_s << QDate(2008, 4, 1);
    QTest::newRow("not a date") << u"明年五一"_s << kToday;
    // 2007-12-31 is a valid date but lies before the calendar's minimum, so the window opens on
    // today as it does for unreadable text.
    QTest::newRow("before the almanac") << u"2007-12-31"_s << kToday;
}

void TestAlmanac::opensOnStoredDateOrToday()
{
    QFETCH(QString, stored);
    QFETCH(QDate, opensOn);
    CatalogueFixture f;
    // This overwrites the template's MARRY_DATE row; an empty string stands for no date.
    f.exec(u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = 'MARRY_DATE'", {stored});
    TFormDays window(f.db());
    window.setToday(kToday);
    window.Prepare();
    QCOMPARE(window.calendar()->selectedDate(), opensOn);
    QCOMPARE(window.findChild<QLabel*>(u"LabelSelect"_s)->text(),
             opensOn.toString(u"yyyy-MM-dd"_s));
}

void TestAlmanac::storingTheDateMovesTheCountdown()
{
    CatalogueFixture f;
    addDays(f);
    TaskPane pane(f.db());
    pane.setToday(kToday);
    pane.UpdateCountdown();
    auto* countdown = pane.findChild<QLabel*>(u"LabelCountdown"_s);
    // With no wedding date stored, the countdown label stays empty.
    QVERIFY(countdown->text().isEmpty());

    TFormDays window(f.db());
    window.setToday(kToday);
    // The pane learns of the new date only through this signal.
    connect(&window, &TFormDays::marryDateStored, &pane, &TaskPane::UpdateCountdown);
    QSignalSpy finished(&window, &QDialog::finished);
    window.Prepare();
    window.show();
    window.calendar()->setSelectedDate(QDate(2008, 4, 1));
    // The click stores the picked date, finishes the dialog once and emits marryDateStored.
    QTest::mouseClick(window.findChild<QPushButton*>(u"ButtonSetDate"_s), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'MARRY_DATE'").toString(),
             u"2008-04-01"_s);
    QCOMPARE(countdown->text(), CountdownText(u"2008-04-01"_s, kToday));
    // From 2008-03-20 to 2008-04-01 is 11 days left in March plus one: 12.
    QCOMPARE(countdown->text(), u"至新婚日期2008-04-01 还有12天"_s);

    // Preparing again reads the stored date back into the calendar.
    window.Prepare();
    QCOMPARE(window.calendar()->selectedDate(), QDate(2008, 4, 1));
}

void TestAlmanac::missingDateRowIsAdded()
{
    CatalogueFixture f;
    // With PARAM empty, setting the date must insert the row, not update nothing. Nothing was
    // picked, so the calendar sits on today and that date is stored.
    f.exec(u"DELETE FROM PARAM");
    TFormDays window(f.db());
    window.setToday(kToday);
    window.Prepare();
    QTest::mouseClick(window.findChild<QPushButton*>(u"ButtonSetDate"_s), Qt::LeftButton);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = 'MARRY_DATE'"), 1);
    QCOMPARE(f.value(u"SELECT PARAM_VALUE FROM PARAM").toString(), u"2008-03-20"_s);
}

QTEST_MAIN(TestAlmanac)
#include "tst_almanac.moc"
