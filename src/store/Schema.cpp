#include "store/Schema.h"

#include "store/SqlError.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace Schema {

namespace {

Column id()
{
    return {u"ID"_s, Kind::Id};
}
Column integer(const QString& name, bool defaultZero = false)
{
    return {name, Kind::Integer, 0, defaultZero};
}
Column money(const QString& name, bool defaultZero = false)
{
    return {name, Kind::Money, 0, defaultZero};
}
Column date(const QString& name)
{
    return {name, Kind::Date};
}
Column text(const QString& name, int width = 50)
{
    return {name, Kind::Text, width};
}
Column memo(const QString& name)
{
    return {name, Kind::Memo};
}

std::vector<Table> buildTables()
{
    // TASK and GUEST numbers default to 0: windows insert rows without them and count on 0
    // (an open task, an unseated guest).
    const bool zero = true;
    return {
        {u"TASK"_s,
         {id(), text(u"NAME"_s), memo(u"CONTENT"_s), integer(u"ITEM_ID"_s, zero),
          integer(u"FLAG"_s, zero), integer(u"STATUS"_s, zero), text(u"PERSONS"_s),
          date(u"BEGIN_DATE"_s), date(u"END_DATE"_s), money(u"BUDGET"_s, zero),
          money(u"FACT"_s, zero), text(u"REMARK"_s), date(u"OPER_DATE"_s), text(u"OPER_USER"_s),
          integer(u"DEFINE_ID"_s, zero), text(u"URL"_s), text(u"GO"_s),
          integer(u"GO_IMAGE"_s, zero)}},
        // Catalogue texts have the widths of the task columns they are copied into.
        {u"DEFINE"_s,
         {id(), text(u"NAME"_s), memo(u"CONTENT"_s), integer(u"ITEM_ID"_s, zero),
          money(u"BUDGET"_s, zero), integer(u"FLAG"_s, zero), integer(u"DEFAULT_STYLE"_s, zero),
          integer(u"CURRENT_STYLE"_s, zero), text(u"URL"_s), text(u"GO"_s),
          integer(u"GO_IMAGE"_s, zero)}},
        {u"ITEM"_s, {id(), text(u"NAME"_s)}},
        {u"PARAM"_s, {text(u"PARAM_NAME"_s), text(u"PARAM_VALUE"_s, 255)}},
        {u"PERSON"_s,
         {id(), text(u"NAME"_s), text(u"MOBILE"_s), text(u"EMAIL"_s), integer(u"STATUS"_s)}},
        {u"DISPATCH"_s, {id(), integer(u"TASK_ID"_s), integer(u"PERSON_ID"_s)}},
        {u"GUEST"_s,
         {id(),
          text(u"NAME"_s),
          integer(u"FLAG"_s, zero),
          integer(u"RELATION"_s, zero),
          integer(u"COME"_s, zero),
          integer(u"PEOPLE"_s, zero),
          text(u"TEL"_s),
          text(u"EMAIL"_s),
          integer(u"DESK"_s, zero),
          integer(u"LOCKED"_s, zero),
          text(u"INVITE_TOKEN"_s, 64),
          integer(u"INVITE_SEATS"_s, zero),
          text(u"DIET"_s, 200),
          text(u"WISHES"_s, 200),
          integer(u"REPLY_ANSWER"_s, zero),
          text(u"REPLY_VIEWED"_s, 20),
          text(u"REPLY_TIME"_s, 20),
          integer(u"REPLY_SEQ"_s, zero),
          text(u"EDITED"_s, 20),
          text(u"INVITE_SENT"_s, 20)}},
        {u"CASH"_s,
         {id(), text(u"NAME"_s), integer(u"FLAG"_s), integer(u"RELATION"_s), money(u"CASH"_s)}},
        {u"DESK"_s,
         {id(), text(u"NAME"_s), integer(u"LEFT"_s), integer(u"TOP"_s), integer(u"SEATS"_s, zero)}},
        {u"DAYS"_s,
         {text(u"GONGLI"_s, 10), memo(u"NONGLI"_s), memo(u"JIEQI"_s), memo(u"YI"_s), memo(u"JI"_s),
          memo(u"CHENG"_s), memo(u"CHONG"_s), memo(u"TAI"_s), memo(u"ZHENG"_s), memo(u"SHA"_s)}},
        // How a budget line's amount follows the guest list (a line without a row is fixed).
        {u"BUDGET_RULE"_s,
         {id(), integer(u"TASK_ID"_s, zero), integer(u"RULE"_s, zero), money(u"PRICE"_s, zero),
          integer(u"WITH_UNDECIDED"_s, zero), date(u"OPER_DATE"_s)}},
        // The payments of a budget line: deposit, balance or any text, due and paid dates.
        {u"PAYMENT"_s,
         {id(), integer(u"TASK_ID"_s, zero), text(u"NAME"_s), money(u"AMOUNT"_s, zero),
          date(u"DUE_DATE"_s), date(u"PAID_DATE"_s), date(u"OPER_DATE"_s)}},
        {u"GUEST_RULE"_s,
         {id(), integer(u"GUEST_ID"_s, zero), integer(u"OTHER_ID"_s, zero),
          integer(u"KIND"_s, zero)}},
        // The couple's invitation as the portal shows it to their guests: one row, ID 1.
        // The dates are "yyyy-MM-dd" texts, as the portal reads them.
        {u"INVITATION"_s,
         {id(), text(u"GROOM"_s), text(u"BRIDE"_s), text(u"WEDDING_DATE"_s, 10), text(u"LUNAR"_s),
          text(u"WEDDING_TIME"_s), text(u"PLACE"_s, 100), text(u"ADDRESS"_s, 200), memo(u"WORDS"_s),
          text(u"REPLY_BY"_s, 10), integer(u"SEATS"_s, zero)}},
        // The sign-in desk of the wedding day: one row per sign-in of a party (GUEST_ID, its
        // head row), a later row of the same party corrects the earlier ones, which stay.
        {u"SIGNIN"_s,
         {id(), integer(u"GUEST_ID"_s, zero), integer(u"PEOPLE"_s, zero), date(u"ARRIVED"_s),
          integer(u"WALK_IN"_s, zero), date(u"OPER_DATE"_s)}},
        // The envelopes the desk booked into CASH and every correction of their amounts, each
        // with its time: the cash box is reconciled against these rows.
        {u"CASH_LOG"_s,
         {id(), integer(u"CASH_ID"_s, zero), integer(u"GUEST_ID"_s, zero), money(u"AMOUNT"_s, zero),
          integer(u"KIND"_s, zero), date(u"OPER_DATE"_s)}},
    };
}

QString quoted(const QString& name)
{
    return u"\""_s + name + u"\""_s;
}

// The named check makes the engine's message say which column refused the value.
QString check(const Table& table, const Column& column, const QString& rule,
              const QString& condition)
{
    return u" CONSTRAINT "_s + quoted(table.name + u"."_s + column.name + u" "_s + rule) +
           u" CHECK ("_s + condition + u")"_s;
}

QString columnDefinition(const Table& table, const Column& column)
{
    const QString name = quoted(column.name);
    QString definition = name;
    switch (column.kind) {
    case Kind::Id:
        return definition + u" INTEGER PRIMARY KEY"_s;
    case Kind::Integer:
        definition += u" INTEGER"_s;
        break;
    case Kind::Money:
        definition +=
            u" INTEGER"_s + check(table, column, u"must be whole ten-thousandths of a yuan"_s,
                                  u"typeof("_s + name + u") IN ('integer', 'null')"_s);
        break;
    case Kind::Date:
        definition += u" TEXT"_s +
                      check(table, column, u"must be yyyy-MM-dd or yyyy-MM-dd hh:mm:ss"_s,
                            name + u" IS NULL OR "_s + name +
                                u" GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' OR "_s + name +
                                u" GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] "
                                u"[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'"_s);
        break;
    case Kind::Text:
        definition += u" TEXT"_s;
        if (column.width > 0) {
            const QString width = QString::number(column.width);
            definition += check(table, column, u"longer than "_s + width + u" characters"_s,
                                u"length("_s + name + u") <= "_s + width);
        }
        break;
    case Kind::Memo:
        definition += u" TEXT"_s;
        break;
    }
    if (column.defaultZero)
        definition += u" DEFAULT 0"_s;
    return definition;
}

} // namespace

QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names;
}

const Column* Table::column(const QString& columnName) const
{
    for (const Column& c : columns) {
        if (c.name == columnName)
            return &c;
    }
    return nullptr;
}

const std::vector<Table>& Tables()
{
    static const std::vector<Table> tables = buildTables();
    return tables;
}

const Table* FindTable(const QString& name)
{
    for (const Table& table : Tables()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

QString CreateStatement(const Table& table)
{
    QStringList definitions;
    for (const Column& column : table.columns)
        definitions << columnDefinition(table, column);
    return u"CREATE TABLE "_s + quoted(table.name) + u" ("_s + definitions.join(u", "_s) + u")"_s;
}

void Create(const QSqlDatabase& db)
{
    for (const Table& table : Tables())
        Statement(db, CreateStatement(table)).exec();
    // The almanac window looks days up by a range of GONGLI.
    Statement(db, u"CREATE INDEX DAYS_GONGLI ON DAYS (GONGLI)"_s).exec();
    Statement(db, u"PRAGMA user_version = "_s + QString::number(kVersion)).exec();
}

namespace {

// The columns a version added, each appended to its table as the fresh schema has it.
struct AddedColumn
{
    QString table;
    QString column;
};

void createMissingTables(const QSqlDatabase& db, const QStringList& names)
{
    const QStringList present = db.tables();
    for (const QString& name : names) {
        if (!present.contains(name, Qt::CaseInsensitive))
            Statement(db, CreateStatement(*FindTable(name))).exec();
    }
}

// Appends the columns a version added, those the file lacks, as the fresh schema has them.
void addColumns(const QSqlDatabase& db, std::initializer_list<AddedColumn> added)
{
    for (const AddedColumn& column : added) {
        const Table& table = *FindTable(column.table);
        if (db.record(table.name).contains(column.column))
            continue;
        Statement(db, u"ALTER TABLE "_s + quoted(table.name) + u" ADD COLUMN "_s +
                          columnDefinition(table, *table.column(column.column)))
            .exec();
    }
}

// Version 2: budget rules and payments, seating rules between guests, locked seats and each
// table's own size.
void upgradeToVersion2(const QSqlDatabase& db)
{
    addColumns(db, {{u"GUEST"_s, u"LOCKED"_s}, {u"DESK"_s, u"SEATS"_s}});
    createMissingTables(db, {u"BUDGET_RULE"_s, u"PAYMENT"_s, u"GUEST_RULE"_s});
}

// Version 3: the guests' invitation links, their online replies and the invitation itself, the
// sign-ins and envelope entries of the wedding day's desk.
void upgradeToVersion3(const QSqlDatabase& db)
{
    addColumns(db, {{u"GUEST"_s, u"INVITE_TOKEN"_s},
                    {u"GUEST"_s, u"INVITE_SEATS"_s},
                    {u"GUEST"_s, u"DIET"_s},
                    {u"GUEST"_s, u"WISHES"_s},
                    {u"GUEST"_s, u"REPLY_ANSWER"_s},
                    {u"GUEST"_s, u"REPLY_VIEWED"_s},
                    {u"GUEST"_s, u"REPLY_TIME"_s},
                    {u"GUEST"_s, u"REPLY_SEQ"_s},
                    {u"GUEST"_s, u"EDITED"_s},
                    {u"GUEST"_s, u"INVITE_SENT"_s}});
    createMissingTables(db, {u"INVITATION"_s, u"SIGNIN"_s, u"CASH_LOG"_s});
}

qint64 userVersion(const QSqlDatabase& db)
{
    Statement version(db, u"PRAGMA user_version"_s);
    version.exec();
    return version.next() ? version.integer(0) : 0;
}

} // namespace

void Upgrade(const QSqlDatabase& db)
{
    if (const qint64 found = userVersion(db); found >= kVersion || found < 1)
        return;
    // All steps or none: a file left half upgraded would open as neither version. The version
    // is read again inside, in case another program upgraded the file meanwhile.
    Transaction transaction(db);
    const qint64 found = userVersion(db);
    if (found >= kVersion)
        return;
    if (found < 2)
        upgradeToVersion2(db);
    if (found < 3)
        upgradeToVersion3(db);
    Statement(db, u"PRAGMA user_version = "_s + QString::number(kVersion)).exec();
    transaction.commit();
}

} // namespace Schema
