/*
 * Maps the four rule kinds to their texts, their weights and whether a table choice keeps them. It
 * also reads and writes GUEST_RULE rows. The planner only scores a pair's rule through IsKept and
 * Weight. SetRule keeps one row for each unordered pair of guests by looking up both orders before
 * it inserts.
 */
#include "guests/SeatingRules.h"

#include "store/DataModule.h"
#include "store/Statement.h"
#include "store/Transaction.h"

using namespace Qt::StringLiterals;

namespace SeatingRules {

const QList<Kind>& Kinds()
{
    static const QList<Kind> kinds = {MustTogether, RatherTogether, RatherApart, MustApart};
    return kinds;
}

QString KindText(int kind)
{
    switch (kind) {
    case MustTogether:
        return u"必须同桌"_s;
    case RatherTogether:
        return u"最好同桌"_s;
    case RatherApart:
        return u"最好不同桌"_s;
    case MustApart:
        return u"不能同桌"_s;
    default:
        return {};
    }
}

bool IsKind(int kind)
{
    // The check relies on the kinds being the consecutive numbers 1 to 4.
    return kind >= MustTogether && kind <= MustApart;
}

bool IsMust(int kind)
{
    return kind == MustTogether || kind == MustApart;
}

bool WantsTogether(int kind)
{
    return kind == MustTogether || kind == RatherTogether;
}

qint64 Weight(int kind)
{
    // A number that is no kind is worth nothing, so a stray KIND value cannot add to a plan's
    // score.
    if (!IsKind(kind))
        return 0;
    return IsMust(kind) ? kMustWeight : kRatherWeight;
}

// The rule is kept when the wish to sit together matches the outcome. Example: RatherApart with
// sameTable false gives false == false, so the rule is kept.
bool IsKept(int kind, bool sameTable)
{
    return WantsTogether(kind) == sameTable;
}

namespace {

// Rows whose KIND is no known kind are dropped here, so callers only ever see kinds 1 to 4.
QList<Rule> readRows(Statement& rows)
{
    QList<Rule> rules;
    while (rows.next()) {
        const Rule rule{rows.integer(0), rows.integer(1), rows.integer(2), int(rows.integer(3))};
        if (IsKind(rule.kind))
            rules << rule;
    }
    return rules;
}

} // namespace

QList<Rule> ReadRules(const QSqlDatabase& db)
{
    Statement rows(db, u"SELECT ID, GUEST_ID, OTHER_ID, KIND FROM GUEST_RULE ORDER BY ID"_s);
    rows.exec();
    return readRows(rows);
}

QList<Rule> RulesOf(const QSqlDatabase& db, qint64 guest)
{
    // A guest can stand on either side of a rule, so both columns are matched.
    Statement rows(db, u"SELECT ID, GUEST_ID, OTHER_ID, KIND FROM GUEST_RULE "
                       u"WHERE GUEST_ID = ? OR OTHER_ID = ? ORDER BY ID"_s);
    rows.bind(guest).bind(guest).exec();
    return readRows(rows);
}

qint64 SetRule(const QSqlDatabase& db, qint64 guest, qint64 other, int kind)
{
    // A rule between a guest and himself, or one with an unknown kind, writes nothing and returns
    // 0.
    if (guest == other || !IsKind(kind))
        return 0;
    Transaction transaction(db);
    // Both orders are looked up so that (A, B) and (B, A) share one row. If both orders exist, the
    // row with the lowest id is the one that changes.
    Statement existing(db, u"SELECT ID FROM GUEST_RULE WHERE (GUEST_ID = ? AND OTHER_ID = ?) "
                           u"OR (GUEST_ID = ? AND OTHER_ID = ?) ORDER BY ID"_s);
    existing.bind(guest).bind(other).bind(other).bind(guest).exec();
    qint64 id = existing.next() ? existing.integer(0) : 0;
    if (id != 0) {
        Statement(db, u"UPDATE GUEST_RULE SET KIND = ? WHERE ID = ?"_s).bind(kind).bind(id).exec();
    } else {
        // A new row gets its id from NextId while the transaction is open, so the lookup and the
        // insert belong to one commit.
        id = NextId(db, u"GUEST_RULE"_s);
        Statement(db,
                  u"INSERT INTO GUEST_RULE (ID, GUEST_ID, OTHER_ID, KIND) VALUES (?, ?, ?, ?)"_s)
            .bind(id)
            .bind(guest)
            .bind(other)
            .bind(kind)
            .exec();
    }
    transaction.commit();
    return id;
}

void RemoveRule(const QSqlDatabase& db, qint64 id)
{
    Statement(db, u"DELETE FROM GUEST_RULE WHERE ID = ?"_s).bind(id).exec();
}

void RemoveRulesOf(const QSqlDatabase& db, qint64 guest)
{
    // Removes rules where the guest stands on either side, so none is left pointing at him.
    Statement(db, u"DELETE FROM GUEST_RULE WHERE GUEST_ID = ? OR OTHER_ID = ?"_s)
        .bind(guest)
        .bind(guest)
        .exec();
}

} // namespace SeatingRules
