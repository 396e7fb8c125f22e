#pragma once

#include "guests/SeatingSolver.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The seating plan in the store: banquet tables and the stage in DESK with their sizes (SEATS), a
// guest's table in GUEST.DESK (0 = no table) and his lock (GUEST.LOCKED). SeatingStore is the one
// place that writes them. The stage row always has ID 0; its NAME holds its angle in degrees.
// Every operation raises SqlError with the engine's message; changes of several rows run in one
// transaction.

struct DeskRow
{
    qint64 id = 0;
    QString name;
    int left = 0;
    int top = 0;
};

struct StageRow
{
    int angle = 90;
    int left = 416;
    int top = 32;
};

// The six tables an empty plan starts with, in the order they are added.
const QList<DeskRow>& DefaultTables();

// The guest text of a table: " " with no guest; each name adds to it two to a line, each line
// indented by 13 spaces, the two names 2 spaces apart, CR LF after the second.
inline const QString kNoGuestText = QStringLiteral(" ");
QString AddGuestName(const QString& text, const QString& name);
QString GuestText(const QStringList& names);
// The names back from a guest text, in order.
QStringList GuestNamesOf(const QString& text);

// The stage angle after one clockwise step of 45 degrees (360 becomes 0).
int NextStageAngle(int angle);
// The angle stored in the stage's NAME: a number read as a whole multiple of 45 in 0..315 (other
// numbers snap down to one); text that is no number gives 90, the crosswise stage.
int StageAngleOf(const QString& stored);

// A stored position as the plan draws it: each coordinate raised to 0 when negative.
QPoint DrawnPosition(int left, int top);

// A guest's lock, and his table where it changes, as a table's guest dialog leaves them.
struct GuestSeat
{
    qint64 guestId = 0;
    std::optional<qint64> desk; // the new table (0: none); nothing keeps GUEST.DESK as it is
    bool locked = false;
};

class SeatingStore
{
public:
    explicit SeatingStore(QSqlDatabase db) : m_db(std::move(db)) {}

    QSqlDatabase database() const { return m_db; }

    // True when DESK has no row at all (not even the stage).
    bool isEmpty() const;
    // The banquet tables (every row but the stage), in ID order.
    QList<DeskRow> tables() const;
    std::optional<DeskRow> table(qint64 id) const;

    // Appends a table with the next free id, taken now (other windows may have added or restored
    // rows since), at the position given, also when negative. Returns the id.
    qint64 addTable(const QString& name, int left, int top);
    // Adds the six default tables; returns their ids in order.
    QList<qint64> addDefaultTables();
    // Deletes the table and unseats its guests in one transaction. False when the row is gone.
    bool removeTable(qint64 id);
    // Stores a new name; false when the row is gone.
    bool renameTable(qint64 id, const QString& name);
    void saveTablePosition(qint64 id, int left, int top);

    // The stage row; a missing one is created ("90" at 416, 32).
    StageRow ensureStage();
    void saveStageAngle(int angle);
    void saveStagePosition(int left, int top);

    // The names of the guests at each table (DESK <> 0), in GUEST row order.
    QHash<qint64, QStringList> seatedNames() const;

    // The whole plan: every guest with his table and lock, the tables with their sizes, the
    // rules between guests and the capacity.
    SeatingPlan readPlan() const;
    // Writes a proposal's changes and the capacity in one transaction, after a backup; a change
    // to a table that is gone by now is skipped.
    void writeChanges(const QList<SeatingChange>& changes, int capacity);
    // Writes the locks of these guests and the tables that change, in one transaction.
    void writeSeats(const QList<GuestSeat>& seats);
    // A table's own size; 0 returns it to the plan's capacity (DESK_CAPACITY).
    void setTableSize(qint64 desk, int seats);

private:
    QSqlDatabase m_db;
};
