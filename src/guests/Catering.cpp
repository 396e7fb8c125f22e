/*
 * Counts the diets of coming guests per banquet table from one query sorted by table, then sums
 * them over all tables. Because the rows arrive grouped by DESK, a new TableDiets starts whenever
 * the desk id changes, and add merges equal diets in first-seen order.
 */
#include "guests/Catering.h"

#include "guests/GuestCodes.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace Catering {

namespace {

// Linear search keeps first-seen order: adding 素食, 素食, 清真 gives [(素食, 2), (清真, 1)].
void add(QList<std::pair<QString, int>>& diets, const QString& diet, int count)
{
    for (auto& [name, sum] : diets) {
        if (name == diet) {
            sum += count;
            return;
        }
    }
    diets.append({diet, count});
}

} // namespace

QList<TableDiets> ByTable(const QSqlDatabase& db)
{
    // LEFT JOIN keeps guests whose table has no DESK row, named '' by COALESCE; TRIM makes " 素食"
    // and "素食" one diet and drops blank diets.
    Statement query(db, u"SELECT G.DESK, COALESCE(D.NAME, ''), TRIM(G.DIET) FROM GUEST G "
                        u"LEFT JOIN DESK D ON D.ID = G.DESK "
                        u"WHERE G.COME = ? AND TRIM(COALESCE(G.DIET, '')) <> '' "
                        u"ORDER BY G.DESK, G.ID"_s);
    query.bind(GuestCodes::kComing).exec();
    QList<TableDiets> tables;
    while (query.next()) {
        const qint64 desk = query.integer(0);
        // Relies on ORDER BY G.DESK: each table's rows come together.
        if (tables.isEmpty() || tables.last().deskId != desk)
            tables.append({desk, desk == 0 ? QString() : query.text(1), {}});
        add(tables.last().diets, query.text(2), 1);
    }
    return tables;
}

QString TableLine(const TableDiets& table)
{
    QStringList parts;
    for (const auto& [diet, count] : table.diets)
        parts.append(diet + u' ' + QString::number(count));
    const QString name = table.deskId == 0 ? u"未安排"_s : table.deskName;
    // Full-width colon and comma, as in "3 桌：素食 1，清真 2".
    return name + u"："_s + parts.join(u"，"_s);
}

QList<std::pair<QString, int>> InAll(const QList<TableDiets>& tables)
{
    QList<std::pair<QString, int>> all;
    for (const TableDiets& table : tables) {
        for (const auto& [diet, count] : table.diets)
            add(all, diet, count);
    }
    return all;
}

} // namespace Catering
