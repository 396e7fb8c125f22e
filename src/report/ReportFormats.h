#pragma once

#include "report/ReportModel.h"

#include <QMap>

class Money;

// The display format "￥,0.00;￥-,0.00": grouped thousands, two decimals rounded half away from
// zero, the sign after the currency sign ("￥1,234.50", "￥-20.00").
QString YuanText(Money amount);
// Formats a money column's value (INTEGER ten-thousandths or decimal text; NULL is 0).
ValueFormat YuanFormat();

// Formats a date column's value as "yyyy-MM-dd" (empty for NULL or empty text).
ValueFormat DateFormat();

// Prints the text mapped to the value's text, or fallback for any other value ("1" -> "已完成",
// anything else "待办").
ValueFormat CodeFormat(const QMap<QString, QString>& texts, const QString& fallback = QString());
