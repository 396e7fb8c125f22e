/*
 * Gives a table view per-column filtering by exact cell text. InstallCodeFilters puts a
 * CodeFilterProxy between the grid and its model and swaps in a FilterHeader whose filterChanged
 * signal drives setColumnFilter. Active filters live in m_filters by column, and a row shows only
 * when every one matches. RefreshCodeFilters must run after the data changes, because the header's
 * choices come from valuesOf, which scans the current rows.
 */
#include "guests/GuestFilter.h"

#include "guests/GuestCodes.h"
#include "widgets/FilterHeader.h"

#include <QTableView>

void CodeFilterProxy::setColumnFilter(int column, const QString& text)
{
    if (text.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, text);
    // Re-runs filterAcceptsRow over every row so the new filter applies at once.
    invalidateRowsFilter();
}

QStringList CodeFilterProxy::valuesOf(int column) const
{
    static const QStringList order = [] {
        QStringList texts;
        for (const auto* list :
             {&GuestCodes::Sides(), &GuestCodes::Relations(), &GuestCodes::Attendances()}) {
            for (const GuestCodes::Choice& choice : *list)
                texts.append(choice.text);
        }
        return texts;
    }();
    QStringList values;
    const QAbstractItemModel* source = sourceModel();
    for (int row = 0; source && row < source->rowCount(); ++row) {
        const QString text = source->index(row, column).data().toString();
        if (!text.isEmpty() && !values.contains(text))
            values.append(text);
    }
    // A text found in no code table gets indexOf -1 and sorts first; a text in two tables, such as
    // 其他, takes its first position.
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
        return order.indexOf(a) < order.indexOf(b);
    });
    return values;
}

bool CodeFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        // Cells are compared by displayed text, so the filter text must equal the cell exactly.
        if (sourceModel()->index(sourceRow, it.key(), sourceParent).data().toString() != it.value())
            return false;
    }
    return true;
}

void InstallCodeFilters(QTableView* grid, const QList<int>& columns)
{
    auto* proxy = new CodeFilterProxy(grid);
    // The grid's current model becomes the proxy's source before the grid switches to the proxy,
    // so proxy columns equal source columns.
    proxy->setSourceModel(grid->model());
    auto* header = new FilterHeader(grid);
    header->setObjectName(QStringLiteral("HeaderFilter"));
    grid->setHorizontalHeader(header);
    grid->setModel(proxy);
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (int column : columns)
        header->addFilterColumn(column);
    QObject::connect(header, &FilterHeader::filterChanged, proxy,
                     &CodeFilterProxy::setColumnFilter);
}

void RefreshCodeFilters(QTableView* grid)
{
    auto* header = qobject_cast<FilterHeader*>(grid->horizontalHeader());
    auto* proxy = qobject_cast<CodeFilterProxy*>(grid->model());
    // Returns quietly for a grid that InstallCodeFilters never set up.
    if (!header || !proxy)
        return;
    for (int column : header->filterColumns())
        header->setFilterValues(column, proxy->valuesOf(column));
}
