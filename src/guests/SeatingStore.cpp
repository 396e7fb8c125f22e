/*
 * Reads and writes the seating plan held in DESK and GUEST: banquet tables with their positions
 * and sizes, the stage row at ID 0 whose NAME holds its angle, and each guest's table and lock.
 * Free helpers build and split a table's guest text and normalise stage angles and drawn
 * positions. Table queries exclude ID 0, so table calls never read, move, resize, rename or delete
 * the stage, and stage calls touch only ID 0. readPlan and writeChanges carry a plan to the solver
 * and write a proposal's changes back after a backup.
 */
#include "guests/SeatingStore.h"

#include "guests/GuestStore.h"
#include "store/Backups.h"
#include "store/DataModule.h"
#include "store/Statement.h"
#include "store/TableCapacity.h"
#include "store/Transaction.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {
// AddGuestName and GuestNamesOf both rely on this width, so a text built with one width cannot be
// split back with another.
constexpr int kIndentSpaces = 13;
// CR LF closes a line once it holds two names, and GuestNamesOf splits on it.
const QString kLineEnd = u"\r\n"_s;
// Two spaces separate the names of a line. A single space inside a name does not split it.
const QString kNameGap = u"  "_s;
} // namespace

// The ids here are placeholders, since addTable assigns the real ones. The pairs are LEFT and TOP,
// and the static list is built once.
const QList<DeskRow>& DefaultTables()
{
    static const QList<DeskRow> tables = {
        // Far enough apart for twelve guests a table, long names included, in the usual face.
        {0, u"父母桌"_s, 30, 180}, {0, u"男方亲戚桌"_s, 360, 180}, {0, u"女方亲戚桌"_s, 690, 180},
        {0, u"同学桌"_s, 30, 420}, {0, u"同事桌"_s, 360, 420},     {0, u"好友桌"_s, 690, 420},
    };
    return tables;
}

// Example: " " plus 张三 gives indent+张三, a half line. Adding 李四 appends two spaces, 李四 and CR LF,
// because the text does not end with CR LF. Adding 王五 starts a new indented line. Odd-numbered
// names open a line and even-numbered ones close it.
QString AddGuestName(const QString& text, const QString& name)
{
    const QString indent(kIndentSpaces, u' ');
    if (text == kNoGuestText)
        return indent + name;
    if (!text.endsWith(kLineEnd))
        return text + kNameGap + name + kLineEnd;
    return text + indent + name;
}

QString GuestText(const QStringList& names)
{
    QString text = kNoGuestText;
    for (const QString& name : names)
        text = AddGuestName(text, name);
    return text;
}

// Empty parts are dropped, so the trailing CR LF adds no name. A line with no two-space gap holds
// one name, which is the last line when the count is odd.
QStringList GuestNamesOf(const QString& text)
{
    QStringList names;
    if (text == kNoGuestText)
        return names;
    const QString indent(kIndentSpaces, u' ');
    for (QString line : text.split(kLineEnd, Qt::SkipEmptyParts)) {
        if (line.startsWith(indent))
            line.remove(0, kIndentSpaces);
        // The second name of a line follows the first after exactly two spaces; names may hold
        // single spaces of their own.
        const qsizetype gap = line.indexOf(kNameGap);
        if (gap < 0) {
            names << line;
            continue;
        }
        names << line.left(gap) << line.mid(gap + kNameGap.size());
    }
    return names;
}

// Example: 90 gives 135, and 315 gives 360, stored as 0.
int NextStageAngle(int angle)
{
    const int next = angle + 45;
    return next >= 360 ? 0 : next;
}

// Example: "-100" gives -100 % 360 = -100, then +360 and % 360 give 260, and 260 - 35 = 225. " 450
// " trims to 450, which turns to 90. "abc" gives 90.
int StageAngleOf(const QString& stored)
{
    bool isNumber = false;
    const int angle = stored.trimmed().toInt(&isNumber);
    if (!isNumber)
        return 90;
    const int turned = ((angle % 360) + 360) % 360;
    return turned - turned % 45;
}

// Only the drawing is clamped; stored values stay as they are.
QPoint DrawnPosition(int left, int top)
{
    return {qMax(0, left), qMax(0, top)};
}

// The stage row counts too. A query that yields no row is also read as empty.
bool SeatingStore::isEmpty() const
{
    Statement count(m_db, u"SELECT COUNT(*) FROM DESK"_s);
    count.exec();
    return !count.next() || count.integer(0) == 0;
}

// LEFT and TOP are bracketed because they clash with SQL words.
QList<DeskRow> SeatingStore::tables() const
{
    Statement rows(m_db, u"SELECT ID, NAME, [LEFT], [TOP] FROM DESK WHERE ID <> 0 ORDER BY ID"_s);
    rows.exec();
    QList<DeskRow> tables;
    while (rows.next()) {
        tables.append({rows.integer(0), rows.text(1), int(rows.integer(2)), int(rows.integer(3))});
    }
    return tables;
}

// The row is looked up first and ID 0 rejected afterwards, so the stage never comes back as a
// table.
std::optional<DeskRow> SeatingStore::table(qint64 id) const
{
    Statement row(m_db, u"SELECT ID, NAME, [LEFT], [TOP] FROM DESK WHERE ID = ?"_s);
    row.bind(id).exec();
    if (!row.next() || id == 0)
        return std::nullopt;
    return DeskRow{id, row.text(1), int(row.integer(2)), int(row.integer(3))};
}

qint64 SeatingStore::addTable(const QString& name, int left, int top)
{
    // Never below 1: the stage keeps ID 0 even in a plan that lost its stage row.
    const qint64 id = std::max<qint64>(1, NextId(m_db, u"DESK"_s));
    Statement(m_db, u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (?, ?, ?, ?)"_s)
        .bind(id)
        .bind(name)
        .bind(left)
        .bind(top)
        .exec();
    return id;
}

// One transaction adds all six tables or none, and the ids follow DefaultTables order.
QList<qint64> SeatingStore::addDefaultTables()
{
    QList<qint64> ids;
    Transaction transaction(m_db);
    for (const DeskRow& row : DefaultTables())
        ids << addTable(row.name, row.left, row.top);
    transaction.commit();
    return ids;
}

// The stage and missing rows are refused before any write. Deleting the table and unseating its
// guests commit together, so no guest is left pointing at a deleted table.
bool SeatingStore::removeTable(qint64 id)
{
    if (id == 0 || !table(id))
        return false;
    Transaction transaction(m_db);
    Statement(m_db, u"DELETE FROM DESK WHERE ID = ?"_s).bind(id).exec();
    Statement(m_db, u"UPDATE GUEST SET DESK = 0 WHERE DESK = ?"_s).bind(id).exec();
    transaction.commit();
    return true;
}

bool SeatingStore::renameTable(qint64 id, const QString& name)
{
    if (id == 0)
        return false;
    Statement update(m_db, u"UPDATE DESK SET NAME = ? WHERE ID = ?"_s);
    update.bind(name).bind(id).exec();
    // No row matches when the id is gone, which gives false.
    return update.rowsAffected() > 0;
}

void SeatingStore::saveTablePosition(qint64 id, int left, int top)
{
    // The ID <> 0 guard leaves the stage to saveStagePosition.
    Statement(m_db, u"UPDATE DESK SET [LEFT] = ?, [TOP] = ? WHERE ID = ? AND ID <> 0"_s)
        .bind(left)
        .bind(top)
        .bind(id)
        .exec();
}

// A missing stage is inserted and the default StageRow is returned; its fields match the inserted
// values 90, 416 and 32. An existing row's NAME is parsed through StageAngleOf.
StageRow SeatingStore::ensureStage()
{
    Statement row(m_db, u"SELECT NAME, [LEFT], [TOP] FROM DESK WHERE ID = 0"_s);
    row.exec();
    if (!row.next()) {
        Statement(m_db, u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES(0, '90', 416, 32)"_s)
            .exec();
        return StageRow{};
    }
    return StageRow{StageAngleOf(row.text(0)), int(row.integer(1)), int(row.integer(2))};
}

void SeatingStore::saveStageAngle(int angle)
{
    // The angle is stored as text without normalising; reading it back runs it through
    // StageAngleOf.
    Statement(m_db, u"UPDATE DESK SET NAME = ? WHERE ID = 0"_s).bind(QString::number(angle)).exec();
}

void SeatingStore::saveStagePosition(int left, int top)
{
    Statement(m_db, u"UPDATE DESK SET [LEFT] = ?, [TOP] = ? WHERE ID = 0"_s)
        .bind(left)
        .bind(top)
        .exec();
}

QHash<qint64, QStringList> SeatingStore::seatedNames() const
{
    // Keys are taken from GUEST.DESK as stored, without looking at DESK.
    Statement guests(m_db, u"SELECT NAME, DESK FROM GUEST WHERE DESK <> 0 ORDER BY ID"_s);
    guests.exec();
    QHash<qint64, QStringList> names;
    while (guests.next())
        names[guests.integer(1)] << guests.text(0);
    return names;
}

SeatingPlan SeatingStore::readPlan() const
{
    SeatingPlan plan;
    // Guests are read through kGuestColumns and GuestOfRow, so the column list and its mapping to
    // Guest live together.
    Statement guests(m_db, u"SELECT "_s + kGuestColumns + u" FROM GUEST ORDER BY ID"_s);
    guests.exec();
    while (guests.next())
        plan.guests.append(GuestOfRow(guests));
    Statement tables(m_db, u"SELECT ID, NAME, SEATS FROM DESK WHERE ID <> 0 ORDER BY ID"_s);
    tables.exec();
    while (tables.next())
        plan.tables.append({tables.integer(0), tables.text(1), int(tables.integer(2))});
    plan.rules = SeatingRules::ReadRules(m_db);
    plan.capacity = ReadTableCapacity(m_db);
    return plan;
}

void SeatingStore::writeChanges(const QList<SeatingChange>& changes, int capacity)
{
    Backups::Take(m_db, Backups::Reason::Seating); // a failed backup stops the seating
    Transaction transaction(m_db);
    // A change to 0 always applies. A change to a table applies only while that non-stage DESK row
    // still exists.
    Statement seat(m_db, u"UPDATE GUEST SET DESK = ? WHERE ID = ? AND (? = 0 OR EXISTS "
                         u"(SELECT 1 FROM DESK WHERE ID = ? AND ID <> 0))"_s);
    for (const SeatingChange& change : changes)
        seat.bind(change.desk).bind(change.guestId).bind(change.desk).bind(change.desk).exec();
    WriteTableCapacity(m_db, capacity);
    transaction.commit();
}

// Example: {7, nullopt, true} only locks guest 7, while {7, 0, false} unseats and unlocks him. The
// lock is written for every entry.
void SeatingStore::writeSeats(const QList<GuestSeat>& seats)
{
    Transaction transaction(m_db);
    Statement seat(m_db, u"UPDATE GUEST SET DESK = ? WHERE ID = ?"_s);
    Statement lock(m_db, u"UPDATE GUEST SET LOCKED = ? WHERE ID = ?"_s);
    for (const GuestSeat& guest : seats) {
        if (guest.desk)
            seat.bind(*guest.desk).bind(guest.guestId).exec();
        lock.bind(guest.locked ? 1 : 0).bind(guest.guestId).exec();
    }
    transaction.commit();
}

void SeatingStore::setTableSize(qint64 desk, int seats)
{
    // A negative size is stored as 0, meaning the plan's capacity. The stage is never resized.
    Statement(m_db, u"UPDATE DESK SET SEATS = ? WHERE ID = ? AND ID <> 0"_s)
        .bind(qMax(0, seats))
        .bind(desk)
        .exec();
}
