#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// An exact amount of money in yuan, held as a whole count of ten-thousandths (the scale of the
// old currency type, so every stored and exchanged amount keeps its four decimals). Sums never
// pass through a binary float. Money columns are stored as INTEGER ten-thousandths.
class Money
{
public:
    static constexpr qint64 kScale = 10000; // ten-thousandths per yuan
    static constexpr int kDecimals = 4;

    constexpr Money() = default;

    static constexpr Money fromRaw(qint64 tenThousandths)
    {
        Money m;
        m.m_raw = tenThousandths;
        return m;
    }
    static constexpr Money fromYuan(qint64 yuan) { return fromRaw(yuan * kScale); }

    // Reads decimal text with "." as separator: optional blanks, an optional sign, digits and at
    // most four decimals ("1500", "-0.25", "12.3456", ".5"). Anything else, more than four
    // decimals or an amount out of range gives no value.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }

    // The shortest exact text: no grouping, no currency sign, no trailing zeros ("1500",
    // "1500.5", "-0.0001"). This is the form that is exchanged.
    QString toText() const;

    // The amount rounded half away from zero to the given count of decimals (0..4).
    Money rounded(int decimals) const;

    // Text for people: grouped thousands and a fixed count of decimals, rounded half away from
    // zero ("1,500.50"); with a prefix placed after the sign ("-$3.00").
    QString formatted(int decimals, const QString& prefix = QString()) const;

    // The display format "￥,0.00;￥-,0.00" of grids and printouts: "￥1,500.50", "￥-3.00".
    QString toDisplay() const;

    constexpr Money operator-() const { return fromRaw(-m_raw); }
    constexpr Money operator+(Money other) const { return fromRaw(m_raw + other.m_raw); }
    constexpr Money operator-(Money other) const { return fromRaw(m_raw - other.m_raw); }
    constexpr Money operator*(qint64 factor) const { return fromRaw(m_raw * factor); }
    constexpr Money& operator+=(Money other)
    {
        m_raw += other.m_raw;
        return *this;
    }
    constexpr Money& operator-=(Money other)
    {
        m_raw -= other.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 m_raw = 0;
};
