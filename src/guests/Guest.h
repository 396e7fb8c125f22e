#pragma once

#include "store/GuestSeats.h"

#include <QString>

// One guest: a GUEST row as the guest list, the ledger's picker, the spreadsheets and the seating
// plan all read it. The codes are stored as numbers (FLAG, RELATION, COME); 0 is "not chosen",
// and a number no list knows (an older or synced account file may hold one) is kept as it is.

// FLAG: whose guest.
enum class GuestSide : int
{
    None = 0,
    Groom = 1, // 新郎
    Bride = 2, // 新娘
    Other = 9, // 其他
};

// RELATION: how the guest knows the couple.
enum class GuestRelation : int
{
    None = 0,
    Parents = 1,    // 父母
    Relatives = 2,  // 亲戚
    Classmates = 3, // 同学
    Colleagues = 4, // 同事
    Friends = 5,    // 朋友
    Other = 9,      // 其他
};

// COME: whether the guest comes.
enum class Attendance : int
{
    None = 0,
    Coming = GuestSeats::kComing,         // 赴约
    Undecided = GuestSeats::kUndecided,   // 待定
    CannotCome = GuestSeats::kCannotCome, // 有事不能参加
};

struct Guest
{
    qint64 id = 0;
    QString name;
    GuestSide side = GuestSide::None;
    GuestRelation relation = GuestRelation::None;
    Attendance come = Attendance::None;
    QString tel;
    QString email;
    int people = 0;  // PEOPLE: the row takes GuestSeats::SeatsOfRow(people) seats
    qint64 desk = 0; // 0, or a number that names no table: not seated
    bool locked = false;

    int seats() const { return GuestSeats::SeatsOfRow(people); }
    // Everyone but a guest who cannot come may take a seat.
    bool maySit() const { return come != Attendance::CannotCome; }
};
