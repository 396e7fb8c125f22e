#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// What the guest window writes for one person: the codes are 0 when the drop-down has no
// choice (the column then keeps its default).
struct GuestFields
{
    QString name;
    int flag = 0;
    int relation = 0;
    int come = 0;
    QString tel;
    QString email;
};

inline GuestFields MakeGuest(const QString& name, int flag = 0, int relation = 0, int come = 0,
                             const QString& tel = QString(), const QString& email = QString())
{
    return GuestFields{name, flag, relation, come, tel, email};
}

// One GUEST row as the lists show it.
struct GuestRow
{
    qint64 id = 0;
    GuestFields fields;
    int people = 0;
    qint64 desk = 0;
};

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
std::optional<GuestCheckFailure>
CheckGuest(const GuestFields& guest, bool inserting,
           const QList<std::pair<Companion, GuestFields>>& companions);

// The guest list in the store: every change is written at once, several rows in one
// transaction. Failures raise SqlError with the engine's message and write nothing.
class GuestStore
{
public:
    explicit GuestStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Inserts a new guest (ID from NextId; PEOPLE and DESK keep their defaults) and one row per
    // companion (PEOPLE 0, DESK 0), all or nothing. Returns the guest's id.
    qint64 addGuest(const GuestFields& guest, const QList<GuestFields>& companions = {});
    // The companion rows alone (PEOPLE 0, DESK 0), each with the next free ID; the caller holds
    // the transaction that also writes the guest.
    void addCompanions(const QList<GuestFields>& companions);
    // Rewrites the guest's own columns; PEOPLE and DESK stay.
    void updateGuest(qint64 id, const GuestFields& guest);
    // Deletes the row alone (companions and seats stay as they are).
    void deleteGuest(qint64 id);

    // The seats the GUEST rows with this attendance code take (GuestCodes::SeatsOfRow).
    int seatsWithAttendance(int come) const;
    // Every guest, in name order.
    QList<GuestRow> rows() const;
    std::optional<GuestRow> row(qint64 id) const;

private:
    void insertRow(qint64 id, const GuestFields& fields, std::optional<int> peopleAndDesk);

    QSqlDatabase m_db;
};
