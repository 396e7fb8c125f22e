#pragma once

// What a GUEST row counts for, shared by the guest list (counters, automatic seating) and the
// budget (per-guest and per-table lines), so both count the same people.
namespace GuestSeats {

// Attendance codes (COME): coming and not decided yet count.
inline constexpr int kComing = 1;
inline constexpr int kUndecided = 2;
// The guest cannot come: he takes no seat and counts for nothing.
inline constexpr int kCannotCome = 3;

// The seats one GUEST row takes: its 人数 (PEOPLE), at least one. Companions entered with a
// guest are rows of their own with PEOPLE 0, so each of them takes one seat of its own.
inline constexpr int SeatsOfRow(int people)
{
    return people > 1 ? people : 1;
}

// The same rule as an SQL expression over GUEST's PEOPLE column, for sums in queries.
inline constexpr const char16_t* kSeatsOfRowSql = u"(CASE WHEN PEOPLE > 1 THEN PEOPLE ELSE 1 END)";

} // namespace GuestSeats
