#pragma once

#include "guests/PlanCheck.h"
#include "guests/SeatingSolver.h"
#include "guests/SeatingStore.h"
#include "store/TableCapacity.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// What a table shows of the plan: the seats taken at it, its size and its locked guests.
struct TableSeats
{
    int taken = 0;
    int size = 0;
    QStringList locked; // names, in guest id order
};

// A table's size as its size dialog asks for it, from the plan as the store holds it.
struct TableSizing
{
    int size = 0;     // its own, or the plan's capacity
    int taken = 0;    // seats taken by the guests seated there: the table cannot shrink beneath
    int capacity = 0; // the plan's capacity
};

// The seating plan a window works on: the plan as read from the store, the proposal open over
// it and the seats taken at each table. The plan is read once per proposal and once after each
// change of the store; the window shows what the session holds and forwards what the person
// does. Every read and write raises SqlError.
class PlanSession
{
public:
    explicit PlanSession(QSqlDatabase db) : m_store(std::move(db)) {}

    SeatingStore& store() { return m_store; }
    QSqlDatabase database() const { return m_store.database(); }

    // Reads the plan again (an open proposal is dropped first).
    void reload();
    const SeatingPlan& plan() const { return m_plan; }

    // Proposes a better seating of the plan held now, tables without a size of their own
    // taking capacity seats (see ImproveSeating). Proposing again replaces the proposal; the
    // capacity is stored when the proposal is taken.
    void propose(int capacity);
    bool isProposing() const { return m_proposing; }
    const ImprovedSeating& proposal() const { return m_proposal; }
    // The proposal changes nobody's table and nobody waits for a seat.
    bool proposalChangesNothing() const;
    void dropProposal();
    // Writes the proposal and its capacity (after a backup) and closes it; reload() then reads
    // the plan as written. On a failure the proposal stays open.
    void acceptProposal();

    // The seats of each table of the plan, with the proposal's tables while one is open: a
    // guest the proposal moves is no longer locked where he sat.
    QHash<qint64, TableSeats> tableSeats() const;
    // While proposing, per table: the names of the guests who stay and of those the proposal
    // brings, in guest id order.
    struct ProposedNames
    {
        QHash<qint64, QStringList> staying;
        QHash<qint64, QStringList> coming;
    };
    ProposedNames proposedNames() const;
    // The proposal panel's text: how many guests move, the score, who still waits and the rules
    // the proposal cannot keep.
    QString proposalText() const;

    // The table's size as the store holds it now; nothing for a table that is gone.
    std::optional<TableSizing> tableSizing(qint64 id) const;
    // Stores the table's own size; the plan's capacity is stored as none, so the table then
    // follows the capacity. reload() reads the plan as written.
    void setTableSize(qint64 id, const TableSizing& sizing, int size);

    // The plan check of the plan as the store holds it now.
    QList<PlanFinding> check() const;

private:
    SeatingStore m_store;
    SeatingPlan m_plan;
    ImprovedSeating m_proposal;
    int m_proposalCapacity = kDefaultTableCapacity;
    bool m_proposing = false;
};
