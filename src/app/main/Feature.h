#pragma once

#include "widgets/Pictures.h"

// The features of the main window's feature pane, in the order they stand there: page 0 holds
// Guide to Shops, page 1 Guests to SignIn. A feature's value is its number, which names its
// picture ("9.png") and its caption label (LabelFeature9).
enum class Feature
{
    None = 0,
    Guide = 1,        // 结婚向导: the planning wizard
    Tasks = 2,        // 事项管理: the catalogue check lists
    Budget = 3,       // 预算管理
    Preparers = 4,    // 筹备人员: the preparer window
    Dispatch = 5,     // 人员分工: who does which task
    Chat = 6,         // 在线交流
    Announcement = 7, // 婚礼告白: a portal page
    Shops = 8,        // 商家查询
    Guests = 9,       // 客人名单
    Cash = 10,        // 红包记账: the cash-gift ledger
    Days = 11,        // 选择吉日: the almanac
    Seating = 12,     // 坐席安排: the seating plan
    Album = 13,       // 婚礼相册: a portal page
    Invitation = 14,  // 电子喜帖: a portal page
    Forum = 15,       // 婚礼论坛: a portal page
    SignIn = 16,      // 婚礼签到: the sign-in desk of the wedding day
};

// The feature's number (1..16, 0 for None).
constexpr int FeatureNumber(Feature feature)
{
    return static_cast<int>(feature);
}

// The feature with that number; None outside 1..16.
constexpr Feature FeatureOfNumber(int number)
{
    return number >= 1 && number <= Pictures::FeatureCount ? static_cast<Feature>(number)
                                                           : Feature::None;
}
