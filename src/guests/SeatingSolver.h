#pragma once

#include "guests/Guest.h"
#include "guests/SeatingRules.h"

#include <QHash>
#include <QList>
#include <QString>

// Automatic seating that improves a plan. It starts from the plan as it stands and moves
// parties (a guest with the companions he brought, and his 人数) as whole units:
//   - locked guests keep their tables, and guests who cannot come stay where they are;
//   - no table takes more seats than its size, where it is not over already by locked guests;
//   - a 必须同桌 or 不能同桌 rule is kept wherever a plan can keep it (see SeatingRules weights);
//   - then as many guests as possible get a seat, the 最好 rules are kept, and parties of one
//     side and relation share tables (and tables named for them), in that order of weight.
// Everything is decided from ids, codes and sizes alone: the same plan gives the same proposal.

struct PlanTable
{
    qint64 id = 0;
    QString name;
    int seats = 0; // the table's own size; 0 takes the plan's capacity
};

struct SeatingPlan
{
    QList<Guest> guests; // with their tables (desk) and locks
    QList<PlanTable> tables;
    QList<SeatingRules::Rule> rules;
    int capacity = 10; // DESK_CAPACITY: the size of tables without one of their own
};

// The size a table of the plan has.
int TableSize(const SeatingPlan& plan, const PlanTable& table);

// The seats taken at each table by the guests' rows (their 人数, at least one), with the tables
// per guest of desks where given and the plan's elsewhere.
QHash<qint64, int> SeatsByTable(const SeatingPlan& plan, const QHash<qint64, qint64>& desks = {});

// The parties of a plan: each guest's host (himself, or the guest he came with: "张三的爱人"
// came with the first guest named 张三). A guest who cannot come hosts nobody.
QHash<qint64, qint64> PartyHosts(const QList<Guest>& guests);

struct PlanScore
{
    qint64 total = 0;     // the weighted sum the proposal maximises
    int seatedSeats = 0;  // seats taken by guests who come or may come
    int waitingSeats = 0; // seats of such guests without a table
    int rulesKept = 0;
    int rulesBroken = 0;
    int mustBroken = 0;
    int groupPairs = 0; // pairs of parties of one side and relation at one table
    int tablesUsed = 0; // tables where a guest who comes or may come sits
};

// The score as a person reads it: "规则做到 10/12 条，26 人全部入座，用 4 桌" (the rules part only
// when the plan has rules).
QString ScoreText(const PlanScore& score);

// The score of the plan with these tables per guest (guests missing from desks sit where the
// plan has them). Rules whose guests are gone count for nothing; broken, when given, receives
// the rules the seating breaks, in rule order.
PlanScore ScorePlan(const SeatingPlan& plan, const QHash<qint64, qint64>& desks,
                    QList<SeatingRules::Rule>* broken = nullptr);

struct SeatingChange
{
    qint64 guestId = 0;
    qint64 desk = 0; // 0: the guest leaves his table
};

struct ImprovedSeating
{
    QHash<qint64, qint64> desks;  // every guest's table in the proposal (0 = none)
    QList<SeatingChange> changes; // guests whose table changes, by id
    PlanScore before;
    PlanScore score;
    QList<SeatingRules::Rule> broken; // rules the proposal cannot keep
};

ImprovedSeating ImproveSeating(const SeatingPlan& plan);

// The tables nobody who comes sits at with these tables per guest, in the plan's order:
// "二号桌、五号桌空着，可以不订"; empty when every table is used or nobody sits yet.
QString EmptyTablesText(const SeatingPlan& plan, const QHash<qint64, qint64>& desks);

