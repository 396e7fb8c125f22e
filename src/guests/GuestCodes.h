#pragma once

#include "store/GuestSeats.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The code tables of GUEST and CASH: side (FLAG), relation (RELATION) and attendance (COME).
// Every editor, grid column, printout and spreadsheet shows a code by these texts.
namespace GuestCodes {

struct Choice
{
    int code;
    QString text;
};

// The drop-down lists in their editor order: sides 新郎, 新娘, 其他; relations 父母, 亲戚,
// 朋友, 同学, 同事, 其他 (codes 1, 2, 5, 3, 4, 9); attendance 赴约, 待定, 有事不能参加.
const QList<Choice>& Sides();
const QList<Choice>& Relations();
const QList<Choice>& Attendances();

// The text of a code, empty for a code the table does not know (0 is "not chosen").
QString SideText(int code);
QString RelationText(int code);
QString AttendanceText(int code);

// The same texts from a column value (NULL or text that is no number reads as no code).
QString SideText(const QVariant& value);
QString RelationText(const QVariant& value);
QString AttendanceText(const QVariant& value);

// Printout texts: any relation other than 1 to 5 (an empty one too) prints "其他"; an
// attendance other than 1 to 3 prints nothing; the ledger prints only 新郎 and 新娘 as sides.
QString RelationPrintText(const QVariant& value);
QString AttendancePrintText(const QVariant& value);
QString LedgerSidePrintText(const QVariant& value);

// The position of a code in its list, -1 when it is not there.
int IndexOf(const QList<Choice>& choices, int code);

// Reads a code back from a person's text: the Chinese text of a choice, its code as digits, or
// the English words a spreadsheet may carry ("groom", "bride", "other", "friend", "yes" ...).
// Empty text gives 0 (not chosen); text it cannot read gives nothing.
std::optional<int> SideFromText(const QString& text);
std::optional<int> RelationFromText(const QString& text);
std::optional<int> AttendanceFromText(const QString& text);

// Attendance codes the counters of the guest window count, and the seats a row takes: the
// rules the budget counts by too.
using GuestSeats::kComing;
using GuestSeats::kSeatsOfRowSql;
using GuestSeats::kUndecided;
using GuestSeats::SeatsOfRow;

} // namespace GuestCodes
