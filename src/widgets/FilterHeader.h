#pragma once

#include <QHeaderView>
#include <QStringList>

class QMenu;

// A horizontal grid header whose one filter column carries a drop-down of filter values. The
// list reads "显示所有" first, then "只显示：" + value for each value; choosing an entry emits
// filterChanged. A click on the drop-down arrow opens the list and does not count as a header
// click (no sorting).
class FilterHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit FilterHeader(QWidget* parent = nullptr);

    static QString showAllText();
    static QString onlyText(const QString& value);

    // The column with the drop-down; -1 for none.
    void setFilterColumn(int column);
    int filterColumn() const { return m_filterColumn; }
    void setFilterValues(const QStringList& values);
    QStringList filterValues() const { return m_values; }

    // The chosen value; empty when everything is shown.
    QString currentFilter() const { return m_current; }
    // Chooses a value as the list would (empty = show all) and emits filterChanged.
    void chooseFilter(const QString& value);

    // The drop-down as it would open now (one action per entry, in order).
    QMenu* buildFilterMenu(QWidget* parent);
    // Where the drop-down arrow of the filter column is, in header coordinates.
    QRect filterButtonRect() const;

signals:
    void filterChanged(int column, const QString& value);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_filterColumn = -1;
    QStringList m_values;
    QString m_current;
};
