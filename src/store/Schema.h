#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// The schema of the template and of every account database: sixteen tables whose columns keep the
// order below (the sync document lists them in this order). Every ID is INTEGER PRIMARY KEY, so
// "SELECT * FROM T" returns rows in ID order.
//
// Storage forms: integers as INTEGER; money as INTEGER ten-thousandths (Money), refused when it
// is anything but a whole number; dates as TEXT "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss", refused
// in any other shape; text of a fixed width is refused when longer, with the engine message
// "CHECK constraint failed: TABLE.COLUMN longer than N characters" and nothing written.
namespace Schema {

// PRAGMA user_version of a database made by this release.
// Version 1 had no budget rules (BUDGET_RULE), payments (PAYMENT), seating rules (GUEST_RULE),
// GUEST.LOCKED nor DESK.SEATS; version 2 had no invitation (INVITATION, GUEST.INVITE_TOKEN,
// GUEST.INVITE_SEATS), the guests' online replies (GUEST.DIET, WISHES, REPLY_ANSWER,
// REPLY_VIEWED, REPLY_TIME, REPLY_SEQ, EDITED, INVITE_SENT: guests/ReplyApply.h), sign-ins
// (SIGNIN) nor envelope entries (CASH_LOG).
constexpr int kVersion = 3;

enum class Kind
{
    Id,
    Integer,
    Money,
    Date,
    Text,
    Memo
};

struct Column
{
    QString name;
    Kind kind;
    int width = 0;            // characters, for Kind::Text; 0 = unlimited
    bool defaultZero = false; // DEFAULT 0, so rows inserted without the column read 0
};

struct Table
{
    QString name;
    std::vector<Column> columns;

    QStringList columnNames() const;
    const Column* column(const QString& columnName) const;
};

// All sixteen tables in a fixed order: TASK, DEFINE, ITEM, PARAM, PERSON, DISPATCH, GUEST, CASH,
// DESK, DAYS, BUDGET_RULE, PAYMENT, GUEST_RULE, INVITATION, SIGNIN, CASH_LOG.
const std::vector<Table>& Tables();

// The table of that name (exact, upper case), or nullptr.
const Table* FindTable(const QString& name);

// The CREATE TABLE statement of a table.
QString CreateStatement(const Table& table);

// Creates all tables in an empty database and sets user_version. Raises SqlError.
void Create(const QSqlDatabase& db);

// Brings a database of an earlier version up to this one, in one transaction; a database of
// this version or a later one, or one without the schema, is left alone. Raises SqlError.
void Upgrade(const QSqlDatabase& db);

} // namespace Schema
