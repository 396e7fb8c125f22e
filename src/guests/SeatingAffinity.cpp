#include "guests/SeatingAffinity.h"

#include "guests/GuestCodes.h"

using namespace Qt::StringLiterals;

int TableAffinity(const QString& tableName, int flag, int relation)
{
    constexpr int kGroom = 1;
    constexpr int kBride = 2;
    constexpr int kFriend = 5;
    int score = 0;
    const QString relationText = GuestCodes::RelationText(relation);
    if (!relationText.isEmpty() && tableName.contains(relationText))
        score += 2;
    else if (relation == kFriend && tableName.contains(u"友"_s))
        score += 2;
    const bool groomTable = tableName.contains(u"男方"_s) || tableName.contains(u"新郎"_s);
    const bool brideTable = tableName.contains(u"女方"_s) || tableName.contains(u"新娘"_s);
    if ((flag == kGroom && brideTable) || (flag == kBride && groomTable))
        return -1;
    if ((flag == kGroom && groomTable) || (flag == kBride && brideTable))
        score += 1;
    return score;
}
