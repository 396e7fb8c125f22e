/*
 * Tests Money as fixed-point amounts counted in ten-thousandths of a yuan. parse() turns decimal
 * text into a raw count (1500.5 becomes 15005000), and toText() writes the shortest exact decimal
 * back. toDisplay() rounds to two places and adds a yuan sign and thousands groups, while
 * arithmetic and comparison stay exact. Each data function feeds one row per case to its matching
 * test slot through QTest's columns.
 */
#include "store/Money.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void parsesDecimalText_data();
    void parsesDecimalText();
    void refusesWhatIsNoAmount_data();
    void refusesWhatIsNoAmount();
    void exchangeTextIsShortestExactForm_data();
    void exchangeTextIsShortestExactForm();
    void displayRoundsHalfAwayFromZero_data();
    void displayRoundsHalfAwayFromZero();
    void sumsStayExact();
};

void TestMoney::parsesDecimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("whole yuan") << u"1500"_s << qint64(15000000);
    QTest::newRow("one decimal") << u"1500.5"_s << qint64(15005000);
    QTest::newRow("four decimals") << u"12.3456"_s << qint64(123456);
    QTest::newRow("negative fraction") << u"-0.25"_s << qint64(-2500);
    // The rows ".5" and "7." show that either the whole part or the fraction part may be missing,
    // but not both, as the dot-only row in the refusal table requires.
    QTest::newRow("no whole part") << u".5"_s << qint64(5000);
    QTest::newRow("trailing dot") << u"7."_s << qint64(70000);
    QTest::newRow("plus sign and blanks") << u" +3 "_s << qint64(30000);
    QTest::newRow("smallest step") << u"0.0001"_s << qint64(1);
}

void TestMoney::parsesDecimalText()
{
    QFETCH(QString, text);
    QFETCH(qint64, raw);
    const auto amount = Money::parse(text);
    QVERIFY(amount.has_value());
    QCOMPARE(amount->raw(), raw);
}

void TestMoney::refusesWhatIsNoAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("sign only") << u"-"_s;
    QTest::newRow("dot only") << u"."_s;
    QTest::newRow("letters") << u"abc"_s;
    // A fifth decimal is refused rather than rounded, since one raw step is 0.0001.
    QTest::newRow("five decimals") << u"1.23456"_s;
    QTest::newRow("thousands separator") << u"1,000"_s;
    QTest::newRow("two dots") << u"1.2.3"_s;
    QTest::newRow("comma decimal") << u"1,5"_s;
    QTest::newRow("overflow") << u"99999999999999999999"_s;
    // The raw count is a qint64, so the largest whole amount is 9223372036854775807 / 10000 =
    // 922337203685477; one more yuan no longer fits.
    QTest::newRow("just over the range") << u"922337203685478"_s;
}

void TestMoney::refusesWhatIsNoAmount()
{
    QFETCH(QString, text);
    QVERIFY(!Money::parse(text).has_value());
}

void TestMoney::exchangeTextIsShortestExactForm_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("whole") << qint64(15000000) << u"1500"_s;
    QTest::newRow("trailing zeros dropped") << qint64(15005000) << u"1500.5"_s;
    QTest::newRow("leading zeros of fraction kept") << qint64(10001) << u"1.0001"_s;
    QTest::newRow("negative below one") << qint64(-1) << u"-0.0001"_s;
    QTest::newRow("large") << qint64(123456789012345678) << u"12345678901234.5678"_s;
}

// Checks both directions, so each text is exactly what parse() turns back into the same raw count.
void TestMoney::exchangeTextIsShortestExactForm()
{
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(Money::fromRaw(raw).toText(), text);
    QCOMPARE(Money::parse(text)->raw(), raw);
}

void TestMoney::displayRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("display");
    QTest::newRow("zero") << u"0"_s << u"￥0.00"_s;
    QTest::newRow("grouped") << u"1500.5"_s << u"￥1,500.50"_s;
    QTest::newRow("millions") << u"1234567"_s << u"￥1,234,567.00"_s;
    // 0.005 is 50 raw, exactly half of 0.01, and goes up; 0.0049 is 49 raw and goes down.
    QTest::newRow("half a fen rounds up") << u"0.005"_s << u"￥0.01"_s;
    QTest::newRow("below half rounds down") << u"0.0049"_s << u"￥0.00"_s;
    // Rounding carries 999.995 up to 1000.00, which then gains a group separator.
    QTest::newRow("carry into the group") << u"999.995"_s << u"￥1,000.00"_s;
    QTest::newRow("negative rounds away from zero") << u"-1234.125"_s << u"￥-1,234.13"_s;
    // -0.004 rounds to zero and is shown without a minus sign.
    QTest::newRow("negative that rounds to nothing") << u"-0.004"_s << u"￥0.00"_s;
}

void TestMoney::displayRoundsHalfAwayFromZero()
{
    QFETCH(QString, amount);
    QFETCH(QString, display);
    QCOMPARE(Money::parse(amount)->toDisplay(), display);
}

void TestMoney::sumsStayExact()
{
    // Ten times 0.1 is exactly 1 and a large budget keeps its last ten-thousandth, where a
    // binary float would drift.
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += *Money::parse(u"0.1"_s);
    QCOMPARE(sum, Money::fromYuan(1));

    // 90071992547409.9301 has more significant digits than a double holds exactly, so adding one
    // step checks integer arithmetic on the raw count.
    const Money large = *Money::parse(u"90071992547409.9301"_s);
    QCOMPARE((large + *Money::parse(u"0.0001"_s)).toText(), u"90071992547409.9302"_s);
    QCOMPARE((large - large).toText(), u"0"_s);
    QVERIFY(Money::fromYuan(2) > *Money::parse(u"1.9999"_s));
    // rounded(0) rounds half away from zero at whole yuan, as the display does at two places: 2.50
    // gives 3 and -2.50 gives -3.
    QCOMPARE(Money::parse(u"2.50"_s)->rounded(0), Money::fromYuan(3));
    QCOMPARE(Money::parse(u"-2.50"_s)->rounded(0), Money::fromYuan(-3));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
