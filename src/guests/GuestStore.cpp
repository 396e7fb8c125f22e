/*
 * Reads and writes GUEST rows through Statement and Transaction, and checks a guest before it is
 * saved. addGuest opens one transaction, takes an ID from NextId and has insertRow write the guest
 * and then each companion, and commits only at the end. The query methods select kGuestColumns and
 * turn each result row into a Guest with GuestOfRow. CheckGuest and the companion captions are
 * free functions that the edit window can call before any write.
 */
#include "guests/GuestStore.h"

#include "guests/GuestCodes.h"
#include "store/DataModule.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"

using namespace Qt::StringLiterals;

namespace {

// Enum codes go to the database as their int values, which are the same numbers GuestOfRow casts
// back.
template <typename Code> QVariant code(Code value)
{
    return int(value);
}

// An empty editor stores empty text, not NULL.
QVariant text(const QString& value)
{
    // A default-constructed QString is null and is stored as empty text; an empty string that is
    // not null passes through unchanged.
    return value.isNull() ? QVariant(u""_s) : QVariant(value);
}

} // namespace

const QString kGuestColumns = u"ID, NAME, FLAG, RELATION, COME, PEOPLE, TEL, EMAIL, DESK, LOCKED"_s;

// Columns are read by name, so the order of kGuestColumns does not matter here; any nonzero LOCKED
// reads as true.
Guest GuestOfRow(const Statement& query)
{
    Guest row;
    row.id = query.integer(u"ID"_s);
    row.name = query.text(u"NAME"_s);
    row.side = GuestSide(query.integer(u"FLAG"_s));
    row.relation = GuestRelation(query.integer(u"RELATION"_s));
    row.come = Attendance(query.integer(u"COME"_s));
    row.tel = query.text(u"TEL"_s);
    row.email = query.text(u"EMAIL"_s);
    row.people = int(query.integer(u"PEOPLE"_s));
    row.desk = query.integer(u"DESK"_s);
    row.locked = query.integer(u"LOCKED"_s) != 0;
    return row;
}

QString CompanionCaption(Companion companion)
{
    // Friend breaks out to the final return, which also catches any value outside the three
    // enumerators.
    switch (companion) {
    case Companion::Spouse:
        return u"爱人"_s;
    case Companion::Child:
        return u"小孩"_s;
    case Companion::Friend:
        break;
    }
    return u"朋友"_s;
}

QString CompanionDefaultName(const QString& guestName, Companion companion)
{
    return guestName + u"的"_s + CompanionCaption(companion);
}

// Returns 0 when the schema has no GUEST table or no NAME column; CheckGuest then skips the length
// check.
int GuestNameWidth()
{
    const Schema::Table* table = Schema::FindTable(u"GUEST"_s);
    const Schema::Column* name = table ? table->column(u"NAME"_s) : nullptr;
    return name ? name->width : 0;
}

// For an update only the guest's own name is checked and companions are ignored. Length is counted
// in QString UTF-16 units, so with a width of 50 a 51-unit companion name fails.
std::optional<GuestCheckFailure> CheckGuest(const Guest& guest, bool inserting,
                                            const QList<std::pair<Companion, Guest>>& companions)
{
    if (guest.name.trimmed().isEmpty())
        return GuestCheckFailure{u"嘉宾姓名不能为空"_s, std::nullopt};
    if (!inserting)
        return std::nullopt;
    const int width = GuestNameWidth();
    for (const auto& [companion, fields] : companions) {
        const QString who = u"嘉宾"_s + CompanionCaption(companion);
        if (fields.name.trimmed().isEmpty())
            return GuestCheckFailure{who + u"姓名不能为空"_s, companion};
        // The guest's own name cannot grow past its column in its edit; a companion's name is
        // made from it and may.
        if (width > 0 && fields.name.size() > width)
            return GuestCheckFailure{who + u"姓名太长，最多"_s + QString::number(width) +
                                         u"个字，请改短一些"_s,
                                     companion};
    }
    return std::nullopt;
}

qint64 GuestStore::addGuest(const Guest& guest, const QList<Guest>& companions)
{
    // The guest and his companions stand or fall together: a companion the table refuses
    // (a name past 50 characters) must not leave the guest saved, or saving again after the
    // correction would enter him twice.
    Transaction transaction(m_db);
    const qint64 guestId = NextId(m_db, u"GUEST"_s);
    // nullopt leaves PEOPLE and DESK out of the INSERT, so the guest gets their column defaults.
    insertRow(guestId, guest, std::nullopt);
    addCompanions(companions);
    transaction.commit();
    return guestId;
}

void GuestStore::addCompanions(const QList<Guest>& companions)
{
    // Each companion gets its own NextId call and 0 for both PEOPLE and DESK.
    for (const Guest& companion : companions)
        insertRow(NextId(m_db, u"GUEST"_s), companion, 0);
}

void GuestStore::insertRow(qint64 id, const Guest& fields, std::optional<int> peopleAndDesk)
{
    QString sql = u"INSERT INTO GUEST (ID, NAME, [FLAG], [RELATION], [COME], TEL, EMAIL"_s;
    // Setting peopleAndDesk adds two placeholders, nine values in all instead of seven, matching
    // the two binds below.
    sql += peopleAndDesk ? u", PEOPLE, DESK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s
                         : u") VALUES (?, ?, ?, ?, ?, ?, ?)"_s;
    Statement insert(m_db, sql);
    insert.bind(id).bind(fields.name).bind(code(fields.side)).bind(code(fields.relation));
    insert.bind(code(fields.come)).bind(text(fields.tel)).bind(text(fields.email));
    if (peopleAndDesk)
        insert.bind(*peopleAndDesk).bind(*peopleAndDesk);
    insert.exec();
}

void GuestStore::updateGuest(qint64 id, const Guest& guest)
{
    // PEOPLE, DESK and LOCKED are not in the SET list, so an edit keeps the row's seat and lock.
    Statement(m_db, u"UPDATE GUEST SET NAME = ?, [FLAG] = ?, [RELATION] = ?, [COME] = ?, "
                    u"TEL = ?, EMAIL = ? WHERE ID = ?"_s)
        .bind(guest.name)
        .bind(code(guest.side))
        .bind(code(guest.relation))
        .bind(code(guest.come))
        .bind(guest.tel)
        .bind(guest.email)
        .bind(id)
        .exec();
}

void GuestStore::deleteGuest(qint64 id)
{
    Statement(m_db, u"DELETE FROM GUEST WHERE ID = ?"_s).bind(id).exec();
}

int GuestStore::seatsWithAttendance(int come) const
{
    // SUM over no matching rows is NULL; COALESCE turns it into 0, and the fallback when next()
    // fails also gives 0.
    Statement count(m_db, u"SELECT COALESCE(SUM("_s +
                              QString::fromUtf16(GuestCodes::kSeatsOfRowSql) +
                              u"), 0) FROM GUEST WHERE COME = ?"_s);
    count.bind(come).exec();
    return count.next() ? int(count.integer(0)) : 0;
}

QList<Guest> GuestStore::rows() const
{
    Statement query(m_db, u"SELECT "_s + kGuestColumns +
                              u" FROM GUEST ORDER BY NAME COLLATE PINYIN, ID"_s);
    query.exec();
    QList<Guest> rows;
    while (query.next())
        rows.append(GuestOfRow(query));
    return rows;
}

std::optional<Guest> GuestStore::row(qint64 id) const
{
    Statement query(m_db, u"SELECT "_s + kGuestColumns + u" FROM GUEST WHERE ID = ?"_s);
    query.bind(id).exec();
    // An unknown id gives nullopt rather than an empty Guest.
    if (!query.next())
        return std::nullopt;
    return GuestOfRow(query);
}
