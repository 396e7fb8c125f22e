#pragma once

#include <QSqlDatabase>
#include <QString>

// AccountParams::DeskCapacity: how many seats a banquet table has unless it carries a size of its
// own. The seating plan and the budget's per-table lines both read it.

// The capacity a plan starts with when the setting is missing or unreadable.
inline constexpr int kDefaultTableCapacity = 10;

// The setting, or the default when it is missing or no positive number. Raises SqlError.
int ReadTableCapacity(const QSqlDatabase& db);
// Stores the setting (inserting its row when the account has none). Raises SqlError.
void WriteTableCapacity(const QSqlDatabase& db, int capacity);
