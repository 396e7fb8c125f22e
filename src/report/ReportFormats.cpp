#include "ReportFormats.h"

#include "Money.h"
#include "Statement.h"

using namespace Qt::StringLiterals;

QString YuanText(Money amount)
{
    // Rounded first, so an amount that rounds to nothing prints without a minus sign.
    const Money cents = amount.rounded(2);
    if (cents < Money())
        return u"￥-"_s + (-cents).formatted(2);
    return u"￥"_s + cents.formatted(2);
}

ValueFormat YuanFormat()
{
    return [](const QVariant& value) { return YuanText(ReadMoney(value)); };
}

ValueFormat DateFormat()
{
    return [](const QVariant& value) { return ReadDate(value).toString(u"yyyy-MM-dd"_s); };
}

ValueFormat CodeFormat(const QMap<QString, QString>& texts, const QString& fallback)
{
    return [texts, fallback](const QVariant& value) {
        return texts.value(value.toString(), fallback);
    };
}
