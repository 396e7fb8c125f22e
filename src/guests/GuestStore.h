#pragma once

#include "guests/Guest.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class Statement;

// The GUEST columns a Guest holds, as a SELECT lists them, and the guest of the current row of a
// statement that selected them.
extern const QString kGuestColumns;
Guest GuestOfRow(const Statement& query);

// A guest from the codes the drop-downs and spreadsheets hold (0 when a drop-down has no choice:
// the column then keeps its default).
inline Guest MakeGuest(const QString& name, int side = 0, int relation = 0, int come = 0,
                       const QString& tel = QString(), const QString& email = QString())
{
    Guest guest;
    guest.name = name;
    guest.side = GuestSide(side);
    guest.relation = GuestRelation(relation);
    guest.come = Attendance(come);
    guest.tel = tel;
    guest.email = email;
    return guest;
}

// The companions a new guest may bring, in the order of their rows and boxes.
enum class Companion
{
    Spouse,
    Child,
    Friend
};
inline constexpr Companion kCompanions[] = {Companion::Spouse, Companion::Child, Companion::Friend};

// "爱人", "小孩", "朋友": the caption of a companion's box.
QString CompanionCaption(Companion companion);
// The name a companion gets when his box is checked: the guest's name + "的爱人" (…).
QString CompanionDefaultName(const QString& guestName, Companion companion);

// A refused save: the message to show and whose name to focus (none: the guest's own).
struct GuestCheckFailure
{
    QString message;
    std::optional<Companion> companion;
};

// The characters a GUEST name holds (its column's width).
int GuestNameWidth();

// The check before a save: the guest's trimmed name must not be empty, and, for a new guest,
// neither must the trimmed name of any companion whose box is checked (spouse, child, friend in
// that order), nor may it be longer than its column holds. Gives the first failure, nothing
// when the save may go on.
std::optional<GuestCheckFailure> CheckGuest(const Guest& guest, bool inserting,
                                            const QList<std::pair<Companion, Guest>>& companions);

// The guest list in the store: every change is written at once, several rows in one
// transaction. Failures raise SqlError with the engine's message and write nothing.
class GuestStore
{
public:
    explicit GuestStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Inserts a new guest from his own columns (ID from NextId; PEOPLE and DESK keep their
    // defaults) and one row per companion (PEOPLE 0, DESK 0), all or nothing. Returns the
    // guest's id.
    qint64 addGuest(const Guest& guest, const QList<Guest>& companions = {});
    // The companion rows alone (PEOPLE 0, DESK 0), each with the next free ID; the caller holds
    // the transaction that also writes the guest.
    void addCompanions(const QList<Guest>& companions);
    // Rewrites the guest's own columns; PEOPLE and DESK stay.
    void updateGuest(qint64 id, const Guest& guest);
    // Deletes the row alone (companions and seats stay as they are).
    void deleteGuest(qint64 id);

    // The seats the GUEST rows with this attendance code take (GuestCodes::SeatsOfRow).
    int seatsWithAttendance(int come) const;
    // Every guest, in name order.
    QList<Guest> rows() const;
    std::optional<Guest> row(qint64 id) const;

private:
    void insertRow(qint64 id, const Guest& guest, std::optional<int> peopleAndDesk);

    QSqlDatabase m_db;
};
