/*
 * Runs the sign-in desk. It groups guests into parties, records arrivals in SIGNIN and desk
 * envelopes in CASH and CASH_LOG, and sums the counts shown. SIGNIN and CASH_LOG only grow: a
 * party's standing is its latest SIGNIN row by OPER_DATE then ID, and taking a sign-in back
 * appends a row with 0 people. nextStamp keeps each key's rows in creation order. New rows take
 * random ids from DeskId, retried until unused. signIn, takeBack and addEnvelope read the party's
 * GUEST row first, so an unknown id throws SqlError before anything is written.
 */
#include "guests/SignInDesk.h"

#include "guests/CashLedger.h"
#include "guests/Guest.h"
#include "guests/GuestCodes.h"
#include "guests/SeatingSolver.h"
#include "store/SqlError.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlRecord>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Desk ids lie between these: far above what counting up from the list's ids reaches, below
// 2^53 so that every reader of the sync document, a double included, keeps them whole.
constexpr qint64 kDeskIdLowest = qint64(1) << 40;
// bounded() excludes its upper bound, so ids run up to 2^52 - 1.
constexpr qint64 kDeskIdHighest = qint64(1) << 52;

int sideIndex(int flag)
{
    // Example: flag 1 gives 0 (新郎方) and 2 gives 1 (新娘方). Any other flag, 0 included, gives 2 (其他).
    // The index selects both the count arrays and the sidesText labels.
    return flag == 1 ? 0 : flag == 2 ? 1 : 2;
}

QString peopleText(int arrived, int expected)
{
    // Example: 3 and 5 give "3 / 5 人".
    return u"%1 / %2 人"_s.arg(arrived).arg(expected);
}

// The sign-in that stands for a party: its latest row.
struct Standing
{
    // Becomes 0 after a take-back.
    int people = 0;
    QDateTime arrived;
    // Once set, this stays set for the party.
    bool walkIn = false;
};

QDateTime readDateTime(const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    QDateTime at = QDateTime::fromString(text, u"yyyy-MM-dd hh:mm:ss"_s);
    // A full timestamp or a bare date is accepted; a bare date reads as midnight. Empty or
    // unreadable text gives an invalid QDateTime, because an invalid date has no valid start of
    // day.
    return at.isValid() ? at : QDate::fromString(text, u"yyyy-MM-dd"_s).startOfDay();
}

// Every party's standing sign-in: rows in time order, the later over the earlier.
QHash<qint64, Standing> standings(const QSqlDatabase& db)
{
    QHash<qint64, Standing> byParty;
    Statement rows(db, u"SELECT GUEST_ID, PEOPLE, ARRIVED, WALK_IN FROM SIGNIN "
                       u"ORDER BY OPER_DATE, ID"_s);
    rows.exec();
    // Rows arrive oldest first, so each row overwrites people and arrival. Example: a row with 2
    // people, then a take-back row, leaves 0. walkIn is ORed instead, so one walk-in row marks the
    // party for good.
    while (rows.next()) {
        Standing& standing = byParty[rows.integer(0)];
        standing.people = int(rows.integer(1));
        standing.arrived = readDateTime(rows.value(2));
        standing.walkIn = standing.walkIn || rows.integer(3) != 0;
    }
    return byParty;
}

std::optional<Standing> standingOf(const QSqlDatabase& db, qint64 partyId)
{
    // This ordering is the reverse of the one in standings, so both agree on which row stands.
    Statement row(db, u"SELECT PEOPLE, ARRIVED, WALK_IN FROM SIGNIN WHERE GUEST_ID = ? "
                      u"ORDER BY OPER_DATE DESC, ID DESC LIMIT 1"_s);
    row.bind(partyId).exec();
    if (!row.next())
        return std::nullopt;
    return Standing{int(row.integer(0)), readDateTime(row.value(1)), row.integer(2) != 0};
}

struct HeadRow
{
    QString name;
    int flag = 0;
    int relation = 0;
};

HeadRow headRow(const QSqlDatabase& db, qint64 partyId)
{
    Statement row(db, u"SELECT NAME, [FLAG], [RELATION] FROM GUEST WHERE ID = ?"_s);
    row.bind(partyId).exec();
    // Throwing stops callers before they write anything for an unknown party.
    if (!row.next())
        throw SqlError(u"The guest list has no guest with the ID "_s + QString::number(partyId));
    return {row.text(0), int(row.integer(1)), int(row.integer(2))};
}

// The time for a new row of a party's sign-ins or a gift's entries: now, or a second after the
// latest row of the same key when that is not earlier (two within one second, a clock set back),
// so the rows of one key always stand in the order they were made, on every machine.
QDateTime nextStamp(const QSqlDatabase& db, const QString& table, const QString& key, qint64 id,
                    const QDateTime& now)
{
    // Table and key are spliced into the SQL; callers pass fixed names only.
    Statement latest(db, u"SELECT MAX(OPER_DATE) FROM "_s + table + u" WHERE "_s + key + u" = ?"_s);
    latest.bind(id).exec();
    const QDateTime last = latest.next() ? readDateTime(latest.value(0)) : QDateTime();
    // Example: latest 10:00:05 and now 10:00:05 give 10:00:06. With the clock set back to
    // 10:00:03, the result is still 10:00:06. With no rows, MAX is NULL, reads as invalid, and now
    // is used.
    return last.isValid() && last >= now ? last.addSecs(1) : now;
}

QVariant stamp(const QDateTime& at)
{
    // An invalid time binds as an empty QVariant.
    return at.isValid() ? QVariant(DateTimeText(at)) : QVariant();
}

} // namespace

QString SignInParty::tableText() const
{
    if (desk == 0)
        return u"未安排座位"_s;
    const QString number = u"第 %1 桌"_s.arg(desk);
    // Example: desk 3 named " 好友桌 " gives "第 3 桌 · 好友桌"; a blank name gives "第 3 桌".
    return deskName.trimmed().isEmpty() ? number : number + u" · "_s + deskName.trimmed();
}

QString SignInCounts::arrivedText() const
{
    return u"已到 "_s + peopleText(arrivedPeople, expectedPeople);
}

QString SignInCounts::sidesText() const
{
    static const QString sides[] = {u"新郎方 "_s, u"新娘方 "_s, u"其他 "_s};
    QStringList parts;
    for (int side = 0; side < 3; ++side) {
        // The groom's and bride's sides always show; 其他 shows only when it expects or has anyone.
        if (side < 2 || expectedBySide[side] > 0 || arrivedBySide[side] > 0)
            parts << sides[side] + peopleText(arrivedBySide[side], expectedBySide[side]);
    }
    return parts.join(u" · "_s);
}

QString SignInCounts::envelopeText() const
{
    return u"红包 %1 个，共 %2 元"_s.arg(envelopes).arg(envelopeTotal.formatted(2));
}

SignInDesk::SignInDesk(QSqlDatabase db, Now now) : m_db(std::move(db)), m_now(std::move(now)) {}

QDateTime SignInDesk::now() const
{
    QDateTime at = m_now ? m_now() : QDateTime::currentDateTime();
    // Stored to the second; a finer time would read back as another one.
    return at.addMSecs(-at.time().msec());
}

QList<SignInParty> SignInDesk::parties() const
{
    const QSqlRecord columns = m_db.record(u"GUEST"_s);
    // A list without the token or dietary column reads '' in its place, so the column indexes stay
    // fixed.
    const bool hasToken = columns.contains(kGuestTokenColumn);
    const bool hasDietary = columns.contains(kGuestDietaryColumn);
    QString sql = u"SELECT ID, NAME, [FLAG], [RELATION], [COME], PEOPLE, TEL, DESK"_s;
    sql += hasToken ? u", "_s + kGuestTokenColumn : u", ''"_s;
    sql += hasDietary ? u", "_s + kGuestDietaryColumn : u", ''"_s;
    // Heads are listed by name in pinyin order, with ties broken by ID.
    sql += u" FROM GUEST ORDER BY NAME COLLATE PINYIN, ID"_s;

    struct Row
    {
        Guest guest;
        QString tel;
        QString token;
        QString dietary;
    };
    QList<Row> rows;
    QList<Guest> guests;
    Statement query(m_db, sql);
    query.exec();
    while (query.next()) {
        Row row;
        row.guest.id = query.integer(0);
        row.guest.name = query.text(1);
        row.guest.side = GuestSide(query.integer(2));
        row.guest.relation = GuestRelation(query.integer(3));
        row.guest.come = Attendance(query.integer(4));
        row.guest.people = int(query.integer(5));
        row.guest.desk = query.integer(7);
        row.guest.tel = query.text(6);
        row.tel = query.text(6);
        row.token = query.text(8);
        row.dietary = query.text(9).trimmed();
        guests << row.guest;
        rows << row;
    }
    // Guests absent from hosts count as their own host, through value()'s default below.
    const QHash<qint64, qint64> hosts = PartyHosts(guests);

    QHash<qint64, QString> deskNames;
    Statement desks(m_db, u"SELECT ID, NAME FROM DESK WHERE ID <> 0"_s);
    desks.exec();
    while (desks.next())
        deskNames.insert(desks.integer(0), desks.text(1));
    const QHash<qint64, Standing> signIns = standings(m_db);

    // Heads in name order, then every row joins its head's party.
    QList<SignInParty> parties;
    QHash<qint64, qsizetype> partyOf;
    for (const Row& row : rows) {
        // Only heads open a party here; members join in the second pass.
        if (hosts.value(row.guest.id, row.guest.id) != row.guest.id)
            continue;
        SignInParty party;
        party.id = row.guest.id;
        party.name = row.guest.name;
        party.flag = int(row.guest.side);
        party.relation = int(row.guest.relation);
        party.desk = row.guest.desk;
        party.deskName = deskNames.value(row.guest.desk);
        // A desk with no DESK row, including 0, shows as unseated.
        if (!deskNames.contains(row.guest.desk))
            party.desk = 0;
        party.token = row.token;
        // A party never signed in gets a default Standing with 0 people.
        const Standing standing = signIns.value(party.id);
        party.walkIn = standing.walkIn;
        party.arrivedPeople = standing.people;
        // After a take-back the arrival time is cleared, because people is 0.
        party.arrivedAt = standing.people > 0 ? standing.arrived : QDateTime();
        partyOf.insert(party.id, parties.size());
        parties << party;
    }
    // The map sorts by id, so companions and phones list in id order rather than the pinyin order
    // of rows.
    std::map<qint64, const Row*> byId; // members join in id order
    for (const Row& row : rows)
        byId.emplace(row.guest.id, &row);
    for (const auto& [id, row] : byId) {
        SignInParty& party = parties[partyOf.value(hosts.value(id, id))];
        if (id != party.id)
            party.companions << row->guest.name;
        if (!row->tel.trimmed().isEmpty())
            party.phones << row->tel;
        if (!row->dietary.isEmpty() && !party.dietary.contains(row->dietary))
            party.dietary += (party.dietary.isEmpty() ? QString() : u"；"_s) + row->dietary;
        // A walk-in party expects nobody. Otherwise each row that may sit adds SeatsOfRow of its
        // 人数.
        if (row->guest.maySit() && !party.walkIn)
            party.expected += GuestCodes::SeatsOfRow(row->guest.people);
    }
    return parties;
}

SignInCounts SignInDesk::countsOf(const QList<SignInParty>& parties, const QSqlDatabase& db)
{
    SignInCounts counts;
    for (const SignInParty& party : parties) {
        const int side = sideIndex(party.flag);
        counts.expectedPeople += party.expected;
        counts.expectedBySide[side] += party.expected;
        counts.arrivedPeople += party.arrivedPeople;
        counts.arrivedBySide[side] += party.arrivedPeople;
        counts.walkIns += party.walkIn ? 1 : 0;
    }
    // Each gift with a booking entry counts once, however often it was corrected. The sum uses
    // CASH's current amount, which correctEnvelope updates.
    Statement envelopes(db, u"SELECT COUNT(*), COALESCE(SUM(CASH), 0) FROM CASH WHERE ID IN "
                            u"(SELECT CASH_ID FROM CASH_LOG WHERE KIND = 1)"_s);
    envelopes.exec();
    if (envelopes.next()) {
        counts.envelopes = int(envelopes.integer(0));
        counts.envelopeTotal = envelopes.money(1);
    }
    return counts;
}

SignInCounts SignInDesk::counts() const
{
    return countsOf(parties(), m_db);
}

qint64 SignInDesk::DeskId(const QSqlDatabase& db, const QString& table)
{
    // The table name is checked before it is spliced into the SQL.
    RequireIdentifier(table);
    Statement taken(db, u"SELECT COUNT(*) FROM "_s + table + u" WHERE ID = ?"_s);
    // Each try costs one query, and the loop ends only when an unused id turns up.
    for (;;) {
        const qint64 id = QRandomGenerator::system()->bounded(kDeskIdLowest, kDeskIdHighest);
        taken.bind(id).exec();
        if (taken.next() && taken.integer(0) == 0)
            return id;
    }
}

void SignInDesk::writeSignIn(qint64 id, qint64 partyId, int people, const QDateTime& arrived,
                             bool walkIn, const QDateTime& at)
{
    // OPER_DATE orders the rows; ARRIVED is kept separately as the time the party came.
    Statement(m_db, u"INSERT INTO SIGNIN (ID, GUEST_ID, PEOPLE, ARRIVED, WALK_IN, OPER_DATE) "
                    u"VALUES (?, ?, ?, ?, ?, ?)"_s)
        .bind(id)
        .bind(partyId)
        .bind(people)
        .bind(stamp(arrived))
        .bind(walkIn ? 1 : 0)
        .bind(stamp(at))
        .exec();
}

qint64 SignInDesk::bookEnvelope(qint64 partyId, const QString& headName, int flag, int relation,
                                const Envelope& envelope, const QDateTime& at)
{
    // A blank giver falls back to the head's name.
    const QString giver = envelope.giver.trimmed().isEmpty() ? headName : envelope.giver.trimmed();
    const qint64 cashId = DeskId(m_db, u"CASH"_s);
    // The gift row and its Booked entry carry the same amount, and each takes its own DeskId.
    CashLedger(m_db).addGift(cashId, {giver, flag, relation, envelope.amount});
    Statement(m_db, u"INSERT INTO CASH_LOG (ID, CASH_ID, GUEST_ID, AMOUNT, KIND, OPER_DATE) "
                    u"VALUES (?, ?, ?, ?, ?, ?)"_s)
        .bind(DeskId(m_db, u"CASH_LOG"_s))
        .bind(cashId)
        .bind(partyId)
        .bind(envelope.amount)
        .bind(int(EnvelopeEntry::Booked))
        .bind(stamp(at))
        .exec();
    return cashId;
}

SignInResult SignInDesk::signIn(qint64 partyId, int people, const std::optional<Envelope>& envelope)
{
    const QDateTime at = now();
    Transaction transaction(m_db);
    const HeadRow head = headRow(m_db, partyId);
    const auto standing = standingOf(m_db, partyId);
    // A party signed in before keeps the time it first came.
    const QDateTime arrived =
        standing && standing->people > 0 && standing->arrived.isValid() ? standing->arrived : at;
    SignInResult result;
    result.partyId = partyId;
    result.signInId = DeskId(m_db, u"SIGNIN"_s);
    // A people count below 1 is raised to 1, so only takeBack writes 0. The walk-in mark carries
    // over from the standing row, and nextStamp keeps this row after earlier ones.
    writeSignIn(result.signInId, partyId, std::max(people, 1), arrived,
                standing && standing->walkIn,
                nextStamp(m_db, u"SIGNIN"_s, u"GUEST_ID"_s, partyId, at));
    if (envelope)
        result.cashId = bookEnvelope(partyId, head.name, head.flag, head.relation, *envelope, at);
    transaction.commit();
    return result;
}

SignInResult SignInDesk::signInWalkIn(const WalkIn& walkIn, const std::optional<Envelope>& envelope)
{
    const QString name = walkIn.name.trimmed();
    if (name.isEmpty())
        throw SqlError(u"A walk-in guest needs a name"_s);
    const QDateTime at = now();
    const int people = std::max(walkIn.people, 1);
    Transaction transaction(m_db);
    SignInResult result;
    // A walk-in becomes a new GUEST row with relation 0, marked coming and unseated. Its sign-in
    // needs no nextStamp, because a new party has no earlier rows.
    result.partyId = DeskId(m_db, u"GUEST"_s);
    // Coming, seated nowhere; his 人数 as he came.
    Statement(m_db, u"INSERT INTO GUEST (ID, NAME, [FLAG], [RELATION], [COME], PEOPLE, TEL, EMAIL, "
                    u"DESK) VALUES (?, ?, ?, 0, ?, ?, '', '', 0)"_s)
        .bind(result.partyId)
        .bind(name)
        .bind(walkIn.flag)
        .bind(GuestCodes::kComing)
        .bind(people)
        .exec();
    result.signInId = DeskId(m_db, u"SIGNIN"_s);
    writeSignIn(result.signInId, result.partyId, people, at, true, at);
    if (envelope)
        result.cashId = bookEnvelope(result.partyId, name, walkIn.flag, 0, *envelope, at);
    transaction.commit();
    return result;
}

void SignInDesk::takeBack(qint64 partyId)
{
    const QDateTime at = now();
    Transaction transaction(m_db);
    // The result is discarded; the call only throws for an unknown party.
    headRow(m_db, partyId);
    const auto standing = standingOf(m_db, partyId);
    // Zero people and an invalid arrival make parties show this party as not arrived. The walk-in
    // mark is kept.
    writeSignIn(DeskId(m_db, u"SIGNIN"_s), partyId, 0, QDateTime(), standing && standing->walkIn,
                nextStamp(m_db, u"SIGNIN"_s, u"GUEST_ID"_s, partyId, at));
    transaction.commit();
}

qint64 SignInDesk::addEnvelope(qint64 partyId, const Envelope& envelope)
{
    const QDateTime at = now();
    Transaction transaction(m_db);
    const HeadRow head = headRow(m_db, partyId);
    const qint64 cashId = bookEnvelope(partyId, head.name, head.flag, head.relation, envelope, at);
    transaction.commit();
    return cashId;
}

void SignInDesk::correctEnvelope(qint64 cashId, Money amount)
{
    const QDateTime at = now();
    Transaction transaction(m_db);
    CashLedger ledger(m_db);
    const auto gift = ledger.row(cashId);
    if (!gift)
        throw SqlError(u"The ledger has no gift with the ID "_s + QString::number(cashId));
    // The party is found through the gift's booking entry, so only gifts booked at the desk can be
    // corrected.
    Statement booked(m_db, u"SELECT GUEST_ID FROM CASH_LOG WHERE CASH_ID = ? AND KIND = 1"_s);
    booked.bind(cashId).exec();
    if (!booked.next())
        throw SqlError(u"The gift "_s + QString::number(cashId) + u" was not booked at the desk"_s);
    const qint64 partyId = booked.integer(0);
    CashFields fields = gift->fields;
    fields.amount = amount;
    ledger.updateGift(cashId, fields);
    Statement(m_db, u"INSERT INTO CASH_LOG (ID, CASH_ID, GUEST_ID, AMOUNT, KIND, OPER_DATE) "
                    u"VALUES (?, ?, ?, ?, ?, ?)"_s)
        .bind(DeskId(m_db, u"CASH_LOG"_s))
        .bind(cashId)
        .bind(partyId)
        .bind(amount)
        .bind(int(EnvelopeEntry::Corrected))
        .bind(stamp(nextStamp(m_db, u"CASH_LOG"_s, u"CASH_ID"_s, cashId, at)))
        .exec();
    transaction.commit();
}

namespace {

// LEFT JOIN keeps entries whose gift row is gone; C.NAME is null for them.
const QString kEntries =
    u"SELECT L.ID, L.CASH_ID, L.GUEST_ID, L.AMOUNT, L.KIND, L.OPER_DATE, C.NAME FROM CASH_LOG L "
    u"LEFT JOIN CASH C ON C.ID = L.CASH_ID"_s;

EnvelopeEntry readEntry(const Statement& row)
{
    EnvelopeEntry entry;
    entry.id = row.integer(0);
    entry.cashId = row.integer(1);
    entry.partyId = row.integer(2);
    entry.amount = row.money(3);
    // Any kind other than Corrected reads as Booked.
    entry.kind = row.integer(4) == EnvelopeEntry::Corrected ? EnvelopeEntry::Corrected
                                                            : EnvelopeEntry::Booked;
    entry.at = readDateTime(row.value(5));
    entry.giver = row.text(6);
    return entry;
}

} // namespace

QList<EnvelopeEntry> SignInDesk::envelopeEntries() const
{
    Statement rows(m_db, kEntries + u" ORDER BY L.OPER_DATE, L.ID"_s);
    rows.exec();
    QList<EnvelopeEntry> entries;
    while (rows.next())
        entries << readEntry(rows);
    return entries;
}

QList<EnvelopeEntry> SignInDesk::envelopesOf(qint64 partyId) const
{
    // The booking of each envelope with the amount its ledger row holds now.
    Statement rows(m_db, kEntries + u" WHERE L.GUEST_ID = ? AND L.KIND = 1 AND C.ID IS NOT NULL "
                                    u"ORDER BY L.OPER_DATE, L.ID"_s);
    rows.bind(partyId).exec();
    QList<EnvelopeEntry> entries;
    while (rows.next()) {
        EnvelopeEntry entry = readEntry(rows);
        if (const auto gift = CashLedger(m_db).row(entry.cashId))
            entry.amount = gift->fields.amount;
        entries << entry;
    }
    return entries;
}
