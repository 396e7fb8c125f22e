#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Storage forms of values (the one place that decides them):
// - money: INTEGER count of ten-thousandths (see Money);
// - dates: TEXT "yyyy-MM-dd", or "yyyy-MM-dd hh:mm:ss" when the time of day is not midnight,
//   so that they read back as dates (QVariant::toDate) and compare as text with >= and <=;
// - everything else as the value itself.
QVariant StoredValue(const QVariant& value);
QString DateText(const QDate& date);
QString DateTimeText(const QDateTime& dateTime);

// Reads a money column: NULL is 0, an INTEGER is its ten-thousandths, decimal text is parsed.
// Anything else (a float, text that is no amount) raises SqlError.
Money ReadMoney(const QVariant& value);

// Reads a date column: NULL or empty text gives a null date.
QDate ReadDate(const QVariant& value);

// One SQL statement on a connection: prepared from its text, values bound by position (in the
// order of the "?" or ":NAME" placeholders) or by name, then executed. Every value that comes
// from a person or a peer goes through bind, never into the SQL text. Failures raise SqlError
// with the engine's message. Text is joined with "||" (SQLite's "+" adds numbers); reserved
// words as names go in brackets ("[LEFT]", "[GO]").
//
//     Statement s(db, u"UPDATE GUEST SET NAME = :NAME WHERE ID = :ID"_s);
//     s.bind(u":NAME"_s, name).bind(u":ID"_s, id).exec();
class Statement
{
public:
    Statement(const QSqlDatabase& db, const QString& sql);

    // Binds the next positional value.
    Statement& bind(const QVariant& value);
    Statement& bind(Money value) { return bind(QVariant(value.raw())); }
    // Binds a named placeholder (":NAME").
    Statement& bind(const QString& placeholder, const QVariant& value);
    Statement& bind(const QString& placeholder, Money value)
    {
        return bind(placeholder, QVariant(value.raw()));
    }

    // Runs the statement; the bindings stay for another exec with new values set over them.
    Statement& exec();

    // Moves to the next result row; false after the last.
    bool next();

    QVariant value(int column) const;
    QVariant value(const QString& column) const;
    QString text(int column) const { return value(column).toString(); }
    QString text(const QString& column) const { return value(column).toString(); }
    // NULL reads as 0; a value that is not a whole number raises SqlError.
    qint64 integer(int column) const;
    qint64 integer(const QString& column) const;
    Money money(int column) const { return ReadMoney(value(column)); }
    Money money(const QString& column) const { return ReadMoney(value(column)); }
    QDate date(int column) const { return ReadDate(value(column)); }
    QDate date(const QString& column) const { return ReadDate(value(column)); }

    int rowsAffected() const { return m_query.numRowsAffected(); }
    QSqlQuery& query() { return m_query; }

private:
    QSqlQuery m_query;
    QString m_sql;
    int m_nextPosition = 0;
};

// Reads a whole number from a column value as the account files hold them: NULL is 0,
// digits in text are a number. Anything else raises SqlError naming the text.
qint64 ReadInteger(const QVariant& value);

// Raises SqlError when name is not a plain SQL identifier (letters, digits, "_"); guards the
// few places where a table name, which only the program itself chooses, is put into SQL text.
void RequireIdentifier(const QString& name);
