/*
 * Converts values between their Qt form and their stored form, and wraps QSqlQuery so that an
 * unopened database and failed prepare or exec calls raise SqlError. Statement prepares once in
 * its constructor and passes each bound value through StoredValue. It resets its positional
 * counter on exec, so one prepared text can run again with new values. The Read functions turn
 * column values back into Money, dates and whole numbers.
 */
#include "store/Statement.h"

#include "store/SqlError.h"

#include <QRegularExpression>
#include <QSqlError>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString engineMessage(const QSqlError& error)
{
    // The driver's own text is preferred; the generic error text is used only when the engine gave
    // none.
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

[[noreturn]] void fail(const QSqlQuery& query, const QString& sql)
{
    // The SQL, collapsed to one line, follows the engine message in brackets so the failing
    // statement can be told apart.
    throw SqlError(engineMessage(query.lastError()) + u" ["_s + sql.simplified() + u"]"_s);
}

} // namespace

QString DateText(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QString DateTimeText(const QDateTime& dateTime)
{
    // A midnight time is stored as the bare date, so it compares equal to the same day stored
    // through DateText.
    if (dateTime.time() == QTime(0, 0))
        return DateText(dateTime.date());
    return dateTime.toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

QVariant StoredValue(const QVariant& value)
{
    // A null stays null so it binds as SQL NULL rather than as empty or converted text.
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateText(value.toDate());
    case QMetaType::QDateTime:
        return DateTimeText(value.toDateTime());
    default:
        return value;
    }
}

Money ReadMoney(const QVariant& value)
{
    if (value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // An integer column is taken as the raw count given to Money::fromRaw, not as whole units.
        return Money::fromRaw(value.toLongLong());
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return Money();
        if (const auto parsed = Money::parse(text))
            return *parsed;
        break;
    }
    default:
        break;
    }
    throw SqlError(u"Not an amount of money: "_s + value.toString());
}

QDate ReadDate(const QVariant& value)
{
    if (value.isNull() || value.toString().isEmpty())
        return QDate();
    // Only the first ten characters are parsed, so a stored date-time reads as its date; text in
    // any other shape gives an invalid date.
    return QDate::fromString(value.toString().left(10), u"yyyy-MM-dd"_s);
}

qint64 ReadInteger(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // For example 3.0 reads as 3, while 3.5 raises.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return static_cast<qint64>(number);
    } else {
        // Every non-double type is read through its text form, so " 42 " reads as 42 and "4.2"
        // raises.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    throw SqlError(u"'"_s + value.toString() + u"' is not a valid integer value"_s);
}

void RequireIdentifier(const QString& name)
{
    static const QRegularExpression identifier(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!identifier.match(name).hasMatch())
        throw SqlError(u"Not a table name: "_s + name);
}

Statement::Statement(const QSqlDatabase& db, const QString& sql) : m_query(db), m_sql(sql)
{
    if (!db.isOpen())
        throw SqlError(u"The database is not open ["_s + sql.simplified() + u"]"_s);
    if (!m_query.prepare(sql))
        fail(m_query, m_sql);
}

Statement& Statement::bind(const QVariant& value)
{
    m_query.bindValue(m_nextPosition++, StoredValue(value));
    return *this;
}

Statement& Statement::bind(const QString& placeholder, const QVariant& value)
{
    m_query.bindValue(placeholder, StoredValue(value));
    return *this;
}

Statement& Statement::exec()
{
    // The next round of positional values starts at the first placeholder again, also after
    // a failure.
    m_nextPosition = 0;
    if (!m_query.exec())
        fail(m_query, m_sql);
    return *this;
}

bool Statement::next()
{
    return m_query.next();
}

QVariant Statement::value(int column) const
{
    return m_query.value(column);
}

QVariant Statement::value(const QString& column) const
{
    return m_query.value(column);
}

qint64 Statement::integer(int column) const
{
    return ReadInteger(value(column));
}

qint64 Statement::integer(const QString& column) const
{
    return ReadInteger(value(column));
}
