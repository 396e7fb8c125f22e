/*
 * Turns stored column values into printed text. YuanFormat and DateFormat read the value through
 * the store's ReadMoney and ReadDate. CodeFormat captures its map and fallback by value, so the
 * returned function does not depend on the caller's copies.
 */
#include "report/ReportFormats.h"

#include "store/Money.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

QString YuanText(Money amount)
{
    return amount.toDisplay();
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
