/*
 * Parses and formats Money amounts using only int64 arithmetic on ten-thousandths. parse splits
 * the text at the dot and builds the raw value from both parts; rounded works on the magnitude,
 * and formatted rounds first, then groups the whole part.
 */
#include "store/Money.h"

#include <limits>

namespace {

// Indexed by kDecimals minus the count of decimals, it scales a fraction to ten-thousandths: ".5"
// has one decimal, so 5 × 1000 = 5000.
constexpr qint64 kPowersOfTen[] = {1, 10, 100, 1000, 10000};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Appends digits to value, refusing an overflow of the int64 range.
bool appendDigits(QStringView digits, qint64& value)
{
    for (QChar c : digits) {
        if (!isDigit(c))
            return false;
        const int digit = c.unicode() - u'0';
        // True exactly when value × 10 + digit would pass the int64 maximum. Empty digits leave
        // value unchanged and succeed, so "5." and ".5" parse.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

QString groupThousands(const QString& digits)
{
    QString grouped;
    const qsizetype count = digits.size();
    for (qsizetype i = 0; i < count; ++i) {
        // A comma goes where the digits still to come are a multiple of three: "1234567" becomes
        // "1,234,567".
        if (i > 0 && (count - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return grouped;
}

} // namespace

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? text : text.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (fraction.size() > kDecimals)
        return std::nullopt;

    qint64 yuan = 0;
    qint64 decimals = 0;
    if (!appendDigits(whole, yuan) || !appendDigits(fraction, decimals))
        return std::nullopt;
    // Leaves room for yuan × kScale plus up to 9999 ten-thousandths inside int64.
    if (yuan > std::numeric_limits<qint64>::max() / kScale - 1)
        return std::nullopt;
    // "12.3456" gives 12 × 10000 + 3456 = 123456; "-0.25" gives -(25 × 100) = -2500.
    const qint64 raw = yuan * kScale + decimals * kPowersOfTen[kDecimals - fraction.size()];
    return fromRaw(negative ? -raw : raw);
}

QString Money::toText() const
{
    const qint64 magnitude = m_raw < 0 ? -m_raw : m_raw;
    QString text = QString::number(magnitude / kScale);
    qint64 fraction = magnitude % kScale;
    if (fraction != 0) {
        QString decimals = QString::number(fraction).rightJustified(kDecimals, QLatin1Char('0'));
        // Raw 15005000 leaves fraction 5000, padded "5000" and trimmed to "5": "1500.5"; raw -1
        // gives "0001" and "-0.0001".
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return m_raw < 0 ? QLatin1Char('-') + text : text;
}

Money Money::rounded(int decimals) const
{
    decimals = qBound(0, decimals, kDecimals);
    const qint64 step = kPowersOfTen[kDecimals - decimals];
    const qint64 magnitude = m_raw < 0 ? -m_raw : m_raw;
    // Rounding the magnitude sends halves away from zero: at 2 decimals the step is 100, so 12345
    // becomes 12300 and 12350 becomes 12400.
    const qint64 roundedMagnitude = (magnitude + step / 2) / step * step;
    return fromRaw(m_raw < 0 ? -roundedMagnitude : roundedMagnitude);
}

QString Money::formatted(int decimals, const QString& prefix) const
{
    decimals = qBound(0, decimals, kDecimals);
    const Money shown = rounded(decimals);
    const qint64 magnitude = shown.m_raw < 0 ? -shown.m_raw : shown.m_raw;
    QString text = prefix + groupThousands(QString::number(magnitude / kScale));
    if (decimals > 0) {
        // For 15005000 at 2 decimals the whole part shows "1,500" and the fraction 5000 / 100 =
        // 50, giving "1,500.50".
        const qint64 fraction = magnitude % kScale / kPowersOfTen[kDecimals - decimals];
        text +=
            QLatin1Char('.') + QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    }
    return shown.m_raw < 0 ? QLatin1Char('-') + text : text;
}

QString Money::toDisplay() const
{
    // The sign follows the currency mark ("￥-1,234.13"), in the grids as on the printouts.
    // Rounded first, so an amount that rounds to nothing shows without a minus sign.
    const Money cents = rounded(2);
    if (cents < Money())
        return QStringLiteral("￥-") + (-cents).formatted(2);
    return cents.formatted(2, QStringLiteral("￥"));
}
