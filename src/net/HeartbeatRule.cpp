/*
 * Reads the heartbeat period out of a server rule. The string overload does all the checks, and
 * the response overload only pulls res, action and rule from a HEART_BEAT_RESP and hands them on.
 */
#include "net/HeartbeatRule.h"

#include "protocol/HtepMessage.h"

#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<int> HeartbeatPeriodFromRule(const QString& res, const QString& action,
                                           const QString& rule)
{
    // Compared case-insensitively, so res "Action" with action "RULE" passes.
    if (res.toLower() != "action"_L1 || action.toLower() != "rule"_L1)
        return std::nullopt;
    const QStringList fields = rule.split(u'|');
    if (fields.size() != 3)
        return std::nullopt;
    // Every field must parse as an integer, the reserved ones too: "30|x|0" gives nullopt.
    for (const QString& field : fields) {
        bool isNumber = false;
        field.trimmed().toInt(&isNumber);
        if (!isNumber)
            return std::nullopt;
    }
    const int seconds = fields.first().trimmed().toInt();
    // "3|0|0" parses but 3 is under MinHeartbeatSeconds, so nullopt; "30|0|0" gives 30.
    if (seconds < MinHeartbeatSeconds || seconds > MaxHeartbeatSeconds)
        return std::nullopt;
    return seconds;
}

std::optional<int> HeartbeatPeriodFromRule(const TXMLClientReceive& response)
{
    return HeartbeatPeriodFromRule(response.GetRes(), response.GetValue(u"action"_s),
                                   response.GetValue(u"rule"_s));
}
