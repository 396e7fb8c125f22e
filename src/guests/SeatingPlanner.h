#pragma once

#include "store/TableCapacity.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// "自动安排座位": seats the guests who have no table yet. The rules, in order of weight:
//   - no table gets more seats taken than the capacity; a guest row takes its 人数 seats
//     (GuestCodes::SeatsOfRow), and a row that fits no table is left unseated;
//   - guests already at a table stay there;
//   - a companion ("张三的爱人", "张三的小孩", "张三的朋友") sits at his guest's table;
//   - guests of one side and relation sit together: a group fills the tables it already holds,
//     then opens an empty table (one whose name speaks of the group first: "同学桌" for 同学,
//     "男方亲戚桌" for the groom's 亲戚), and only then takes seats left at other tables;
//   - guests who cannot come (COME 3) are not seated.
// Everything is decided from the ids and codes alone, so the same input gives the same plan.

struct SeatingGuest
{
    qint64 id = 0;
    QString name;
    int flag = 0;
    int relation = 0;
    int come = 0;
    qint64 desk = 0; // 0, or a number that names no table: not seated
    int people = 0;  // PEOPLE: the row takes GuestCodes::SeatsOfRow(people) seats
};

struct SeatingTable
{
    qint64 id = 0;
    QString name;
};

struct SeatAssignment
{
    qint64 guestId = 0;
    qint64 desk = 0;
};

struct SeatingProposal
{
    QList<SeatAssignment> seats; // the guests it seats, in the order they were placed
    QList<qint64> left;          // guests it could not seat: every table is full
};

SeatingProposal ProposeSeating(const QList<SeatingGuest>& guests, const QList<SeatingTable>& tables,
                               int capacity);

// Store side of the planner. Each raises SqlError.
QList<SeatingGuest> ReadSeatingGuests(const QSqlDatabase& db);
QList<SeatingTable> ReadSeatingTables(const QSqlDatabase& db);
// Writes the seats and the capacity in one transaction. A seat whose table is gone by now is
// skipped, so no guest is sent to a table that does not exist.
void ApplySeating(const QSqlDatabase& db, const SeatingProposal& proposal, int capacity);
