#pragma once

#include "store/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The sign-in desk of the wedding day: who arrives, how many came, and the red envelope each
// party hands over, booked into the cash-gift ledger in the same step.
//
// A party is a guest row that heads it with the companions entered with him ("张三的爱人" came
// with 张三, PartyHosts); it is expected with the seats of its rows (人数, at least one each)
// unless it cannot come. A sign-in is a SIGNIN row of the party's head; a later row of the same
// party (a corrected head count, a sign-in taken back) stands over the earlier ones, which stay.
// An envelope is a CASH row written as the ledger writes it, with a CASH_LOG entry; a corrected
// amount changes the ledger row and adds an entry, so every amount ever typed stays with its time.
//
// Rows the desk makes (walk-in guests, envelopes, sign-ins, entries) take ids drawn at random far
// above the ids the windows count up, so the desks of one account on two machines never give two
// of their rows one id and a merge keeps every one of them.

// One party as the desk shows it.
struct SignInParty
{
    qint64 id = 0;          // the head row's GUEST id
    QString name;           // the head's name
    QStringList companions; // the other rows' names, in id order
    int flag = 0;           // side of the head (GuestCodes)
    int relation = 0;
    int expected = 0;      // seats of the rows that may come; 0 for a party that cannot
    qint64 desk = 0;       // the head's table, 0 = none
    QString deskName;      // that table's name; empty without a table
    QStringList phones;    // every row's telephone, as typed
    QString token;         // the invitation token of the head (empty where the list has none)
    QString dietary;       // the dietary needs of the party's rows (empty where the list has none)
    bool walkIn = false;   // added at the door
    int arrivedPeople = 0; // 0 = not signed in (or signed in and taken back)
    QDateTime arrivedAt;   // the first sign-in's time; null when not signed in

    bool arrived() const { return arrivedPeople > 0; }
    // "第 3 桌 · 同学桌"; "第 3 桌" for a table without a name; "未安排座位" without a table.
    QString tableText() const;
};

// The counters of the desk.
struct SignInCounts
{
    int arrivedPeople = 0;  // every party signed in, walk-ins included
    int expectedPeople = 0; // parties of the list that may come (walk-ins are not expected)
    int arrivedBySide[3] = {0, 0, 0}; // 新郎, 新娘, 其他
    int expectedBySide[3] = {0, 0, 0};
    int walkIns = 0;     // walk-in parties
    int envelopes = 0;   // envelopes the desk booked that are still in the ledger
    Money envelopeTotal; // their amounts as the ledger holds them now

    // "已到 123 / 180 人"
    QString arrivedText() const;
    // "新郎方 60 / 90 人 · 新娘方 58 / 85 人 · 其他 5 / 5 人"
    QString sidesText() const;
    // "红包 37 个，共 12,600.00 元"
    QString envelopeText() const;
};

// A guest who came without being on the list.
struct WalkIn
{
    QString name;
    int people = 1;
    int flag = 0; // side
};

struct Envelope
{
    QString giver; // empty: the party's head
    Money amount;
};

// What a sign-in wrote.
struct SignInResult
{
    qint64 partyId = 0;
    qint64 signInId = 0;
    qint64 cashId = 0; // 0 without an envelope
};

// One CASH_LOG entry.
struct EnvelopeEntry
{
    enum Kind
    {
        Booked = 1,
        Corrected = 2
    };
    qint64 id = 0;
    qint64 cashId = 0;
    qint64 partyId = 0;
    Money amount; // the amount the ledger row holds from this entry on
    Kind kind = Booked;
    QDateTime at;
    QString giver; // the ledger row's name
};

class SignInDesk
{
public:
    using Now = std::function<QDateTime()>;

    // now gives the time sign-ins and entries are stamped with (the local time by default).
    explicit SignInDesk(QSqlDatabase db, Now now = {});

    // Every party of the list and every walk-in, with its sign-in, in name order.
    // Raises SqlError.
    QList<SignInParty> parties() const;
    // The counters over parties(). Raises SqlError.
    SignInCounts counts() const;
    static SignInCounts countsOf(const QList<SignInParty>& parties, const QSqlDatabase& db);

    // Signs the party in with how many came (at least 1) and books the envelope, if any, in one
    // transaction: all of it is in the file when this returns, or nothing is. A party signed in
    // before keeps its first arrival time and takes the new head count. Raises SqlError.
    SignInResult signIn(qint64 partyId, int people, const std::optional<Envelope>& envelope = {});
    // Adds a walk-in guest (not seated, coming) and signs him in with his envelope, in one
    // transaction. Raises SqlError.
    SignInResult signInWalkIn(const WalkIn& walkIn, const std::optional<Envelope>& envelope = {});
    // Takes a sign-in back (the party is expected again); the earlier rows stay. Raises SqlError.
    void takeBack(qint64 partyId);
    // Books an envelope for a party already signed in. Raises SqlError.
    qint64 addEnvelope(qint64 partyId, const Envelope& envelope);

    // Corrects the amount of an envelope the desk booked: the ledger row takes the new amount and
    // an entry keeps it with its time. Raises SqlError.
    void correctEnvelope(qint64 cashId, Money amount);
    // Every entry, oldest first (time, then id). Raises SqlError.
    QList<EnvelopeEntry> envelopeEntries() const;
    // The envelopes the desk booked for one party, as the ledger holds them now.
    QList<EnvelopeEntry> envelopesOf(qint64 partyId) const;

    // An id for a row the desk makes in table: drawn at random, not yet taken there.
    static qint64 DeskId(const QSqlDatabase& db, const QString& table);

private:
    void writeSignIn(qint64 id, qint64 partyId, int people, const QDateTime& arrived, bool walkIn,
                     const QDateTime& at);
    qint64 bookEnvelope(qint64 partyId, const QString& headName, int flag, int relation,
                        const Envelope& envelope, const QDateTime& at);
    std::optional<SignInParty> party(qint64 partyId) const;
    QDateTime now() const;

    QSqlDatabase m_db;
    Now m_now;
};

// The GUEST columns other parts of the list may hold: an invitation token and dietary needs.
// The desk reads them where the list has them and leaves them out where it does not.
inline const QString kGuestTokenColumn = QStringLiteral("INVITE_TOKEN");
inline const QString kGuestDietaryColumn = QStringLiteral("DIET");
