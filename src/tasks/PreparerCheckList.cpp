/*
 * A list widget of preparers loaded from PERSON whose check boxes change only through setChecked.
 * The rows and m_ids stay parallel because Load clears and fills both together, so row i maps to
 * m_ids[i]. A mouse release or Space does not toggle a box; it emits toggleRequested with the
 * state the user wants. setColumns switches between one vertical column and a wrapping
 * left-to-right grid, whose cell width fitColumns recomputes on every resize.
 */
#include "tasks/PreparerCheckList.h"

#include "store/Statement.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>

using namespace Qt::StringLiterals;

PreparerCheckList::PreparerCheckList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(u"CheckListPersons"_s);
    setAccessibleName(u"办事人员"_s);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void PreparerCheckList::setColumns(int columns)
{
    // Values below 1 are clamped to 1, which also keeps the division in fitColumns from reaching
    // zero.
    m_columns = std::max(1, columns);
    setFlow(m_columns > 1 ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(m_columns > 1);
    setResizeMode(QListView::Adjust);
    fitColumns();
}

void PreparerCheckList::fitColumns()
{
    if (m_columns > 1) {
        const int height = fontMetrics().height() + 6;
        // An even share of the width less room for a scroll bar, which the wrapping layout
        // always keeps free.
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Example: a 400 px viewport, a 16 px scroll bar and 3 columns give (400 − 16 − 4) / 3 =
        // 126 px per cell; a cell never goes below 40 px.
        const int width = (viewport()->width() - scrollBar - 4) / m_columns;
        setGridSize(QSize(std::max(width, 40), height));
    }
}

void PreparerCheckList::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so the viewport already has its new width when the grid is
    // recomputed.
    QListWidget::resizeEvent(event);
    fitColumns();
}

void PreparerCheckList::Load(const QSqlDatabase& db)
{
    clear();
    m_ids.clear();
    Statement s(db, u"SELECT ID, NAME FROM PERSON ORDER BY ID"_s);
    for (s.exec(); s.next();) {
        auto* item = new QListWidgetItem(s.text(1), this);
        // The box is ours: the item itself never toggles, so every change passes the window.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Without ItemIsUserCheckable the view still draws the box from CheckStateRole but does
        // not flip it itself.
        item->setData(Qt::CheckStateRole, Qt::Unchecked);
        item->setData(Qt::AccessibleTextRole, s.text(1));
        m_ids.append(s.integer(0));
    }
}

bool PreparerCheckList::isChecked(int row) const
{
    // A row out of range reads as unchecked instead of dereferencing a null item.
    return item(row) && item(row)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void PreparerCheckList::setChecked(int row, bool checked)
{
    if (QListWidgetItem* entry = item(row))
        entry->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

void PreparerCheckList::setCheckedIds(const QList<qint64>& personIds)
{
    // Every row is set, so any preparer missing from personIds ends up unchecked.
    for (int row = 0; row < count(); ++row)
        setChecked(row, personIds.contains(m_ids.at(row)));
}

QList<qint64> PreparerCheckList::checkedIds() const
{
    QList<qint64> ids;
    for (int row = 0; row < count(); ++row) {
        if (isChecked(row))
            ids.append(m_ids.at(row));
    }
    return ids;
}

QStringList PreparerCheckList::checkedNames() const
{
    QStringList names;
    for (int row = 0; row < count(); ++row) {
        if (isChecked(row))
            names.append(item(row)->text());
    }
    return names;
}

void PreparerCheckList::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler has already run; a release outside any item, or with another button, emits
    // nothing.
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    // A click on the box or on the name toggles, as in the check lists people know.
    emit toggleRequested(index.row(), !isChecked(index.row()));
}

void PreparerCheckList::keyPressEvent(QKeyEvent* event)
{
    // Space on the current row is consumed here so the base class does not act on it; other keys,
    // and Space with no current row, take the usual path.
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        emit toggleRequested(currentRow(), !isChecked(currentRow()));
        return;
    }
    QListWidget::keyPressEvent(event);
}
