#pragma once

#include "guests/Guest.h"

#include <QString>

// How well a table's name fits the guests of one side and relation: 2 when it names the
// relation ("同学桌" for 同学, "好友桌" for 朋友), 1 more when it names their side ("男方亲戚桌"
// for the groom's 亲戚), -1 for a table of the other side.
int TableAffinity(const QString& tableName, GuestSide side, GuestRelation relation);
