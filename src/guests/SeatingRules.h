#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Rules between two guests about their tables, kept in GUEST_RULE (GUEST_ID, OTHER_ID, KIND).
// A rule binds the guests' parties: a guest with the companions he brought sits as one unit,
// so a rule on a companion is a rule on his guest's party. The order of the two guests does not
// matter.
namespace SeatingRules {

enum Kind
{
    MustTogether = 1,   // 必须同桌
    RatherTogether = 2, // 最好同桌
    RatherApart = 3,    // 最好不同桌
    MustApart = 4,      // 不能同桌
};

// The kinds in the order the guest window offers them.
const QList<Kind>& Kinds();
// "必须同桌" ...; empty for a number that is no kind.
QString KindText(int kind);
bool IsKind(int kind);

// What a rule is worth to a plan. A must rule outweighs every other thing a plan can gain; a
// rather rule outweighs the gain of seating one party among its side and relation.
inline constexpr qint64 kMustWeight = 100000;
inline constexpr qint64 kRatherWeight = 100;
// Each seated seat, and each pair of parties of one side and relation at one table.
inline constexpr qint64 kSeatWeight = 1000;
inline constexpr qint64 kGroupPairWeight = 1;

bool IsMust(int kind);
bool WantsTogether(int kind);
qint64 Weight(int kind);
// Whether a rule is kept when its two parties sit at one table or not; a party that has no
// table sits with nobody.
bool IsKept(int kind, bool sameTable);

struct Rule
{
    qint64 id = 0;
    qint64 guest = 0;
    qint64 other = 0;
    int kind = 0;
};

// The store side. Each raises SqlError.
QList<Rule> ReadRules(const QSqlDatabase& db);
// The rules that name this guest, on either side.
QList<Rule> RulesOf(const QSqlDatabase& db, qint64 guest);
// Adds a rule, or changes the kind of the rule the two guests have already; returns its id.
// A rule of a guest with himself is refused (0).
qint64 SetRule(const QSqlDatabase& db, qint64 guest, qint64 other, int kind);
void RemoveRule(const QSqlDatabase& db, qint64 id);
// Drops the rules of a guest who is gone.
void RemoveRulesOf(const QSqlDatabase& db, qint64 guest);

} // namespace SeatingRules
