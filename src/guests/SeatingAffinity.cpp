/*
 * Scores a table name against a guest's side and relation by substring matches.
 */
#include "guests/SeatingAffinity.h"

#include "guests/GuestCodes.h"

using namespace Qt::StringLiterals;

int TableAffinity(const QString& tableName, GuestSide side, GuestRelation relation)
{
    int score = 0;
    const QString relationText = GuestCodes::RelationText(int(relation));
    // The relation's text counts first; the 友 fallback applies only to Friends whose relation text
    // is not in the name.
    if (!relationText.isEmpty() && tableName.contains(relationText))
        score += 2;
    else if (relation == GuestRelation::Friends && tableName.contains(u"友"_s))
        score += 2;
    const bool groomTable = tableName.contains(u"男方"_s) || tableName.contains(u"新郎"_s);
    const bool brideTable = tableName.contains(u"女方"_s) || tableName.contains(u"新娘"_s);
    // Returns at once and drops any relation points: 男方同学桌 for the bride's 同学 scores -1, not 2.
    if ((side == GuestSide::Groom && brideTable) || (side == GuestSide::Bride && groomTable))
        return -1;
    if ((side == GuestSide::Groom && groomTable) || (side == GuestSide::Bride && brideTable))
        score += 1;
    return score;
}
