#pragma once

#include <QHeaderView>
#include <QMap>
#include <QStringList>

class QMenu;

// A horizontal grid header whose filter columns carry a drop-down of filter values. The list
// reads "显示所有" first, then "只显示：" + value for each value; choosing an entry emits
// filterChanged. A click on the drop-down arrow opens the list and does not count as a header
// click (no sorting). From the keyboard, Alt+Down or F4 on the grid opens the list of the
// current column (or of the first filter column when the current one has none). One filter column
// is set with setFilterColumn; grids that filter on several columns add each with addFilterColumn
// and use the overloads that name the column.
class FilterHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit FilterHeader(QWidget* parent = nullptr);

    static QString showAllText();
    static QString onlyText(const QString& value);

    // The one column with the drop-down; -1 for none. Drops any other filter column.
    void setFilterColumn(int column);
    int filterColumn() const { return m_filterColumn; }
    void setFilterValues(const QStringList& values) { setFilterValues(m_filterColumn, values); }
    QStringList filterValues() const { return filterValues(m_filterColumn); }

    // The chosen value; empty when everything is shown.
    QString currentFilter() const { return currentFilter(m_filterColumn); }
    // Chooses a value as the list would (empty = show all) and emits filterChanged.
    void chooseFilter(const QString& value) { chooseFilter(m_filterColumn, value); }

    // The drop-down as it would open now (one action per entry, in order).
    QMenu* buildFilterMenu(QWidget* parent) { return buildFilterMenu(m_filterColumn, parent); }
    // Where the drop-down arrow of the filter column is, in header coordinates.
    QRect filterButtonRect() const { return filterButtonRect(m_filterColumn); }

    // Several filter columns.
    void addFilterColumn(int column);
    QList<int> filterColumns() const { return m_filters.keys(); }
    void setFilterValues(int column, const QStringList& values);
    QStringList filterValues(int column) const;
    QString currentFilter(int column) const;
    void chooseFilter(int column, const QString& value);
    QMenu* buildFilterMenu(int column, QWidget* parent);
    QRect filterButtonRect(int column) const;
    // Pops the drop-down of a filter column up below its section, with the current choice
    // active so the arrow keys and Enter work at once; nullptr when the column has no filter.
    QMenu* openFilterMenu(int column);

signals:
    void filterChanged(int column, const QString& value);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The filter column the keyboard opens: the grid's current column when it has a filter.
    int keyboardFilterColumn() const;
    bool openFromKey(const QKeyEvent* event);

    struct Filter
    {
        QStringList values;
        QString current;
    };

    int m_filterColumn = -1;
    QMap<int, Filter> m_filters;
};
