#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <utility>

// The guests' dietary needs (GUEST.DIET, from their replies or typed) per banquet table, for
// the hotel: each diet counted once per coming guest row that carries it.
namespace Catering {

struct TableDiets
{
    qint64 deskId = 0;                    // 0: guests not seated yet
    QString deskName;                     // DESK.NAME; empty for the unseated
    QList<std::pair<QString, int>> diets; // in order of first appearance by guest ID
};

// Every table with at least one coming guest who has a dietary need, in table ID order.
// Raises SqlError.
QList<TableDiets> ByTable(const QSqlDatabase& db);
// "3 桌：素食 1，清真 2" ("未安排：…" for the unseated).
QString TableLine(const TableDiets& table);
// The sums over all tables, in order of first appearance.
QList<std::pair<QString, int>> InAll(const QList<TableDiets>& tables);

} // namespace Catering
