#pragma once

#include <QString>

#include <optional>

class TXMLClientReceive;

// The heartbeat periods a server rule may set. A shorter period would flood the server (a
// 0-second timer fires continuously); a longer one would let the session time out.
constexpr int MinHeartbeatSeconds = 5;
constexpr int MaxHeartbeatSeconds = 3600;

// The heartbeat period, in seconds, that a HEART_BEAT_RESP asks for. The server retunes the
// heartbeat with res "action", action "rule" and the parameter rule = three integers joined
// by "|": the first is the period, the other two are reserved. Anything else (another res or
// action, a malformed rule, a period outside MinHeartbeatSeconds..MaxHeartbeatSeconds) asks
// for no change: nullopt.
std::optional<int> HeartbeatPeriodFromRule(const QString& res, const QString& action,
                                           const QString& rule);
std::optional<int> HeartbeatPeriodFromRule(const TXMLClientReceive& response);
