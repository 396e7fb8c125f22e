#include "guests/SeatingPlanner.h"

#include "guests/GuestCodes.h"
#include "guests/GuestStore.h"
#include "store/Backups.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCannotCome = 3;

// Side and relation of a group: the guests that should share tables.
using GroupKey = std::pair<int, int>;

// A guest with the companions he brought, seated as one block where room allows.
struct Party
{
    qint64 hostId = 0;
    qint64 hostDesk = 0; // the host's table when he is seated already, else 0
    GroupKey key;
    QList<qint64> members; // unseated members, host first, then companions by id
};

// The guest a companion came with: "张三的爱人" came with 张三 (the first guest of that name).
qint64 HostOf(const SeatingGuest& guest, const QHash<QString, qint64>& firstIdByName)
{
    for (Companion companion : kCompanions) {
        const QString suffix = CompanionDefaultName(QString(), companion);
        if (!guest.name.endsWith(suffix) || guest.name.size() == suffix.size())
            continue;
        const qint64 host = firstIdByName.value(guest.name.chopped(suffix.size()), 0);
        if (host != 0 && host != guest.id)
            return host;
    }
    return guest.id;
}

// How well an empty table's name fits a group: "同学桌" for 同学, "好友桌" for 朋友, "男方亲戚桌"
// for the groom's relatives. A table of the other side never fits.
int Affinity(const QString& tableName, const GroupKey& key)
{
    int score = 0;
    const QString relation = GuestCodes::RelationText(key.second);
    if (!relation.isEmpty() && tableName.contains(relation))
        score += 2;
    else if (key.second == 5 && tableName.contains(u"友"_s))
        score += 2;
    const bool groomTable = tableName.contains(u"男方"_s) || tableName.contains(u"新郎"_s);
    const bool brideTable = tableName.contains(u"女方"_s) || tableName.contains(u"新娘"_s);
    if ((key.first == 1 && brideTable) || (key.first == 2 && groomTable))
        return -1;
    if ((key.first == 1 && groomTable) || (key.first == 2 && brideTable))
        score += 1;
    return score;
}

class Planner
{
public:
    Planner(const QList<SeatingTable>& tables, int capacity, const QHash<qint64, int>& seats)
        : m_tables(tables), m_capacity(capacity), m_seats(seats)
    {
        for (const SeatingTable& table : tables)
            m_used.insert(table.id, 0);
    }

    bool isTable(qint64 desk) const { return desk != 0 && m_used.contains(desk); }
    int seatsOf(qint64 guestId) const { return m_seats.value(guestId, 1); }
    void countSeated(qint64 desk, const GroupKey& key, qint64 guestId)
    {
        m_used[desk] += seatsOf(guestId);
        m_keysAt[desk].insert(key);
    }
    int room(qint64 desk) const { return m_capacity - m_used.value(desk); }

    void place(const Party& party, SeatingProposal& proposal)
    {
        QList<qint64> waiting = party.members;
        // Companions of a seated guest join him first.
        if (party.hostDesk != 0)
            seatAt(party.hostDesk, party.key, waiting, proposal);
        while (!waiting.isEmpty()) {
            int size = 0;
            for (const qint64 member : std::as_const(waiting))
                size += seatsOf(member);
            const qint64 desk = chooseTable(party.key, size, seatsOf(waiting.first()));
            if (desk == 0) {
                proposal.left += waiting;
                return;
            }
            seatAt(desk, party.key, waiting, proposal);
        }
    }

private:
    void seatAt(qint64 desk, const GroupKey& key, QList<qint64>& waiting, SeatingProposal& proposal)
    {
        while (!waiting.isEmpty() && room(desk) >= seatsOf(waiting.first())) {
            const qint64 guestId = waiting.takeFirst();
            proposal.seats.append({guestId, desk});
            countSeated(desk, key, guestId);
        }
    }

    // The table a party of size seats goes to: one its group already holds, where it fits
    // whole; else an empty table, the best named first; else any table with room, whole parties
    // first, then the one with most room. Every choice has room for the first waiting member's
    // seats (least); 0 when no table has.
    qint64 chooseTable(const GroupKey& key, int size, int least) const
    {
        for (const SeatingTable& table : m_tables) {
            if (m_keysAt.value(table.id).contains(key) && room(table.id) >= size)
                return table.id;
        }
        qint64 bestEmpty = 0;
        int bestScore = -2;
        for (const SeatingTable& table : m_tables) {
            if (m_used.value(table.id) != 0 || room(table.id) < least)
                continue;
            const int score = Affinity(table.name, key);
            if (score > bestScore) {
                bestScore = score;
                bestEmpty = table.id;
            }
        }
        if (bestEmpty != 0)
            return bestEmpty;
        qint64 roomiest = 0;
        for (const SeatingTable& table : m_tables) {
            const int free = room(table.id);
            if (free >= size)
                return table.id;
            if (free >= least && (roomiest == 0 || free > room(roomiest)))
                roomiest = table.id;
        }
        return roomiest;
    }

    QList<SeatingTable> m_tables;
    int m_capacity;
    QHash<qint64, int> m_seats; // by guest id
    QHash<qint64, int> m_used;  // seats taken, by table id
    QHash<qint64, QSet<GroupKey>> m_keysAt;
};

} // namespace

SeatingProposal ProposeSeating(const QList<SeatingGuest>& guests,
                               const QList<SeatingTable>& tablesInAnyOrder, int capacity)
{
    QList<SeatingTable> tables = tablesInAnyOrder;
    std::sort(tables.begin(), tables.end(),
              [](const SeatingTable& a, const SeatingTable& b) { return a.id < b.id; });
    QList<SeatingGuest> byId = guests;
    std::sort(byId.begin(), byId.end(),
              [](const SeatingGuest& a, const SeatingGuest& b) { return a.id < b.id; });

    QHash<qint64, int> seats;
    for (const SeatingGuest& guest : byId)
        seats.insert(guest.id, GuestCodes::SeatsOfRow(guest.people));
    Planner planner(tables, qMax(1, capacity), seats);
    QHash<QString, qint64> firstIdByName;
    QHash<qint64, const SeatingGuest*> guestById;
    for (const SeatingGuest& guest : byId) {
        firstIdByName.insert(guest.name, firstIdByName.value(guest.name, guest.id));
        guestById.insert(guest.id, &guest);
        if (planner.isTable(guest.desk))
            planner.countSeated(guest.desk, {guest.flag, guest.relation}, guest.id);
    }

    // Parties by host, grouped by the host's side and relation; std::map keeps both orders fixed.
    std::map<GroupKey, std::map<qint64, Party>> groups;
    for (const SeatingGuest& guest : byId) {
        if (planner.isTable(guest.desk) || guest.come == kCannotCome)
            continue;
        const SeatingGuest& host = *guestById.value(HostOf(guest, firstIdByName));
        const GroupKey key{host.flag, host.relation};
        Party& party = groups[key][host.id];
        party.hostId = host.id;
        party.key = key;
        party.hostDesk = planner.isTable(host.desk) ? host.desk : 0;
        if (guest.id == host.id)
            party.members.prepend(guest.id);
        else
            party.members.append(guest.id);
    }

    SeatingProposal proposal;
    for (const auto& [key, parties] : groups) {
        for (const auto& [hostId, party] : parties)
            planner.place(party, proposal);
    }
    return proposal;
}

QList<SeatingGuest> ReadSeatingGuests(const QSqlDatabase& db)
{
    Statement rows(db,
                   u"SELECT ID, NAME, FLAG, RELATION, COME, DESK, PEOPLE FROM GUEST ORDER BY ID"_s);
    rows.exec();
    QList<SeatingGuest> guests;
    while (rows.next()) {
        guests.append({rows.integer(0), rows.text(1), int(rows.integer(2)), int(rows.integer(3)),
                       int(rows.integer(4)), rows.integer(5), int(rows.integer(6))});
    }
    return guests;
}

QList<SeatingTable> ReadSeatingTables(const QSqlDatabase& db)
{
    Statement rows(db, u"SELECT ID, NAME FROM DESK WHERE ID <> 0 ORDER BY ID"_s);
    rows.exec();
    QList<SeatingTable> tables;
    while (rows.next())
        tables.append({rows.integer(0), rows.text(1)});
    return tables;
}

void ApplySeating(const QSqlDatabase& db, const SeatingProposal& proposal, int capacity)
{
    Backups::Take(db, Backups::Reason::Seating); // a failed backup stops the seating
    Transaction transaction(db);
    Statement seat(db, u"UPDATE GUEST SET DESK = ? WHERE ID = ? AND EXISTS "
                       u"(SELECT 1 FROM DESK WHERE ID = ? AND ID <> 0)"_s);
    for (const SeatAssignment& assignment : proposal.seats)
        seat.bind(assignment.desk).bind(assignment.guestId).bind(assignment.desk).exec();
    WriteTableCapacity(db, capacity);
    transaction.commit();
}
