#pragma once

#include <QList>
#include <QMap>
#include <QSortFilterProxyModel>

class QTableView;

// The rows of a guest or ledger grid that pass the filters chosen in its header: for each
// filtered column, only the rows that show the chosen text.
class CodeFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Empty text shows every row again.
    void setColumnFilter(int column, const QString& text);
    // The texts the column shows, each once, in the order of the code tables.
    QStringList valuesOf(int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QMap<int, QString> m_filters;
};

// Puts a filter header on the grid with drop-downs on the given code columns ("显示所有",
// "只显示：…") and a CodeFilterProxy between the grid and its model.
void InstallCodeFilters(QTableView* grid, const QList<int>& columns);
// Fills the drop-downs with the values the rows show now (after a reload).
void RefreshCodeFilters(QTableView* grid);
