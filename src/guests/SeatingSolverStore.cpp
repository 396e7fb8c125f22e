// The store side of automatic seating: the plan read from GUEST, DESK, GUEST_RULE and PARAM,
// and a proposal written back.
#include "guests/SeatingPlanner.h"
#include "guests/SeatingSolver.h"
#include "store/Backups.h"
#include "store/Statement.h"
#include "store/Transaction.h"

using namespace Qt::StringLiterals;

// Each GUEST row becomes a Guest by aggregate initialisation, so the SELECT's column order must
// follow the field order of Guest. LOCKED becomes true for any non-zero value. DESK rows skip ID
// 0, the stage, so it never counts as a table.
SeatingPlan ReadSeatingPlan(const QSqlDatabase& db)
{
    SeatingPlan plan;
    Statement guests(db, u"SELECT ID, NAME, FLAG, RELATION, COME, PEOPLE, DESK, LOCKED FROM GUEST "
                         u"ORDER BY ID"_s);
    guests.exec();
    while (guests.next()) {
        plan.guests.append({guests.integer(0), guests.text(1), int(guests.integer(2)),
                            int(guests.integer(3)), int(guests.integer(4)), int(guests.integer(5)),
                            guests.integer(6), guests.integer(7) != 0});
    }
    Statement tables(db, u"SELECT ID, NAME, SEATS FROM DESK WHERE ID <> 0 ORDER BY ID"_s);
    tables.exec();
    while (tables.next())
        plan.tables.append({tables.integer(0), tables.text(1), int(tables.integer(2))});
    plan.rules = SeatingRules::ReadRules(db);
    plan.capacity = ReadTableCapacity(db);
    return plan;
}

// The desk is bound three times: once as the new value and twice in the guard. A change to 0
// always unseats the guest. A change to a table applies only while that DESK row exists and is not
// the stage; otherwise the UPDATE matches no row and the change is dropped. The capacity is
// written in the same transaction, so it commits together with the seats.
void WriteSeatingChanges(const QSqlDatabase& db, const QList<SeatingChange>& changes, int capacity)
{
    Backups::Take(db, Backups::Reason::Seating); // a failed backup stops the seating
    Transaction transaction(db);
    Statement seat(db, u"UPDATE GUEST SET DESK = ? WHERE ID = ? AND (? = 0 OR EXISTS "
                       u"(SELECT 1 FROM DESK WHERE ID = ? AND ID <> 0))"_s);
    for (const SeatingChange& change : changes)
        seat.bind(change.desk).bind(change.guestId).bind(change.desk).bind(change.desk).exec();
    WriteTableCapacity(db, capacity);
    transaction.commit();
}
