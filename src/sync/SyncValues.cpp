#include "sync/SyncValues.h"

#include "base/Gbk.h"
#include "protocol/Codec.h"
#include "store/Money.h"
#include "store/Statement.h"
#include "sync/SyncDocument.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SyncValues {

namespace {

const QString kDateFormat = u"yyyy-MM-dd"_s;
const QString kDateTimeFormat = u"yyyy-MM-dd hh:mm:ss"_s;
const QString kTimeFormat = u"hh:mm:ss"_s;

// A date column holds "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss"; the time is dropped at midnight.
// Date and clock time are read apart, with no time zone: a zone lookup for every value made
// reading a large document slow, and a time that the local zone skips (a daylight-saving gap)
// is still a valid time of day here.
// The number of count ASCII digits at from, -1 when any of them is no digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// Most dates are already in their stored form: a valid "yyyy-MM-dd" with a four-digit year,
// optionally followed by a valid " hh:mm:ss" that is not midnight. Those are kept as they stand
// without going through the general (slow) date parser; anything else is left to it.
bool isStoredDate(const QString& text)
{
    if (text.size() != kDateFormat.size() && text.size() != kDateTimeFormat.size())
        return false;
    if (text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    const int year = digitsAt(text, 0, 4);
    if (year < 1000 || !QDate(year, digitsAt(text, 5, 2), digitsAt(text, 8, 2)).isValid())
        return false;
    if (text.size() == kDateFormat.size())
        return true;
    if (text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':')
        return false;
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
    return time.isValid() && time != QTime(0, 0);
}

std::optional<QString> normalisedDate(const QString& text)
{
    if (isStoredDate(text))
        return text;
    if (text.size() == kDateTimeFormat.size() && text.at(10) == u' ') {
        const QDate day = QDate::fromString(text.left(10), kDateFormat);
        const QTime time = QTime::fromString(text.mid(11), kTimeFormat);
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        if (time == QTime(0, 0))
            return DateText(day);
        return DateText(day) + u' ' + time.toString(kTimeFormat);
    }
    const QDate date = QDate::fromString(text, kDateFormat);
    if (date.isValid())
        return DateText(date);
    return std::nullopt;
}

[[noreturn]] void refuse(const QString& column, const QString& text, const QString& what)
{
    throw SyncError(u"'"_s + text + u"' is not "_s + what + u" (column "_s + column + u")"_s);
}

QVariant storedAs(const QString& text, Schema::Kind kind, const QString& column)
{
    switch (kind) {
    case Schema::Kind::Id:
    case Schema::Kind::Integer: {
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (!ok)
            refuse(column, text, u"a whole number"_s);
        return number;
    }
    case Schema::Kind::Money: {
        const auto amount = Money::parse(text);
        if (!amount)
            refuse(column, text, u"an amount of money"_s);
        return amount->raw();
    }
    case Schema::Kind::Date: {
        const auto date = normalisedDate(text.trimmed());
        if (!date)
            refuse(column, text, u"a date"_s);
        return *date;
    }
    case Schema::Kind::Text:
    case Schema::Kind::Memo:
        break;
    }
    return text;
}

} // namespace

QString TextOf(const QVariant& stored, Schema::Kind kind)
{
    if (stored.isNull())
        return QString();
    switch (kind) {
    case Schema::Kind::Money:
        return ReadMoney(stored).toText();
    case Schema::Kind::Date:
        return normalisedDate(stored.toString()).value_or(stored.toString());
    default:
        return stored.toString();
    }
}

QVariant BoundValue(const QString& text, SyncTables::ReadKind readKind, Schema::Kind kind,
                    const QString& column)
{
    using SyncTables::ReadKind;
    if (text.isEmpty()) {
        switch (readKind) {
        case ReadKind::Count:
            return storedAs(u"0"_s, kind, column);
        case ReadKind::Text:
            // Money has no empty amount: an empty text is the NULL the writer wrote it from.
            if (kind == Schema::Kind::Money)
                return QVariant(QMetaType::fromType<qint64>());
            return QStringLiteral(""); // not NULL: a bound null QString would store NULL
        case ReadKind::Date:
        case ReadKind::Derived:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    return storedAs(text, kind, column);
}

QByteArray Encode(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    return EncodeBase64(Gbk::encode(text));
}

QString Decode(const QString& elementText)
{
    return Gbk::decode(DecodeBase64(elementText.toLatin1()));
}

int GoImageOf(qint64 defineId)
{
    static constexpr qint64 windowTasks[] = {1, 3, 6, 7, 22, 31, 44};
    static constexpr qint64 portalTasks[] = {5,  9,  10, 11, 12, 13, 14, 15, 16,
                                             17, 18, 20, 21, 24, 28, 29, 32};
    if (std::ranges::find(windowTasks, defineId) != std::end(windowTasks))
        return 1;
    if (std::ranges::find(portalTasks, defineId) != std::end(portalTasks))
        return 2;
    return 0;
}

} // namespace SyncValues
