/*
 * Gives every QTableView an accessible table that exposes only its visible columns, in header
 * order. GridFactory makes a GridTable for each table view. The GridTable creates GridCell objects
 * on demand and keeps one per (model row, logical column), caching their registered ids in
 * m_cells; it deletes them when the view's interface is destroyed or the table model changes.
 * Children are numbered row by row over the visible columns, with the header row first while the
 * header is shown. RenumberGridEvents sits in Qt's update-handler chain and converts the child
 * numbers in the views' own events into that numbering before passing the event on.
 */
#include "widgets/GridAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

namespace {

class GridTable;

// One cell of the grid or of its column header, named by model row and logical column (row -1 is
// the header). Its accessible column follows the header, so moving or hiding other columns
// keeps the cell object valid.
class GridCell : public QAccessibleInterface,
                 public QAccessibleTableCellInterface,
                 public QAccessibleActionInterface
{
public:
    // Row -1 is the header cell of the column; the column is always a logical (model) column,
    // never a visual position.
    GridCell(QTableView* view, int row, int logicalColumn)
        : m_view(view), m_row(row), m_column(logicalColumn)
    {
    }

    bool isHeader() const { return m_row < 0; }
    int modelRow() const { return m_row; }
    int logicalColumn() const { return m_column; }

    // Only upper bounds are checked, so the header row -1 passes; a view that has been deleted
    // (the QPointer is null) or has no model makes the cell invalid.
    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        const QAbstractItemModel* model = m_view->model();
        return m_column < model->columnCount() && m_row < model->rowCount();
    }
    // Cells have no QObject; indexOfChild relies on this null to tell grid cells from other
    // interfaces.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override
    {
        return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override;

    // Header cells offer neither the table-cell nor the action interface, so clients see them only
    // through role and text.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && !isHeader())
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface && !isHeader())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // A check box cell (the guests chosen for a table) is toggled like the check lists' items.
    QStringList actionNames() const override
    {
        return isCheckable() ? QStringList{toggleAction()} : QStringList{};
    }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() &&
               m_view->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override
    {
        // Maps the logical column to its accessible number, e.g. with visible columns [3, 0, 5],
        // logical column 0 is accessible column 1; a hidden column yields -1.
        return int(VisibleGridColumns(m_view.data()).indexOf(m_column));
    }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // A cell is checkable only when the model flags it user-checkable and also returns a value for
    // CheckStateRole.
    bool isCheckable() const
    {
        return isValid() && !isHeader() &&
               (m_view->model()->flags(index()) & Qt::ItemIsUserCheckable) &&
               m_view->model()->data(index(), Qt::CheckStateRole).isValid();
    }
    // Reads the model without checking validity; it is only called after isCheckable has passed.
    bool isChecked() const
    {
        return m_view->model()->data(index(), Qt::CheckStateRole).toInt() == Qt::Checked;
    }

private:
    // The model is indexed by the logical column directly, because model columns and logical
    // header sections share one numbering.
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }

    // Held through QPointer so that a cell outliving its view reports itself invalid.
    QPointer<QTableView> m_view;
    int m_row;
    int m_column;
};

// The grid itself: a table whose columns are the visible ones.
class GridTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridTable(QTableView* view);
    // Unregisters every cached cell so none keeps pointing into this table.
    ~GridTable() override { clearCells(); }

    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return int(columns().size()); }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override { return select(row, -1, QItemSelectionModel::Select); }
    bool selectColumn(int column) override
    {
        return select(-1, column, QItemSelectionModel::Select);
    }
    bool unselectRow(int row) override { return select(row, -1, QItemSelectionModel::Deselect); }
    bool unselectColumn(int column) override
    {
        return select(-1, column, QItemSelectionModel::Deselect);
    }
    // After a model change a cached (row, column) key may name different data, so all cells are
    // dropped and made again on the next request.
    void modelChange(QAccessibleTableModelChangeEvent*) override { clearCells(); }

    // The cell interface for a model row (-1: header) and a logical column; one per cell.
    QAccessibleInterface* cell(int row, int logicalColumn) const;

private:
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    QList<int> columns() const { return VisibleGridColumns(view()); }
    bool headerShown() const { return !view()->horizontalHeader()->isHidden(); }
    bool select(int row, int column, QItemSelectionModel::SelectionFlags how);
    void clearCells();
    void announceLayoutChange();
    void announceCheckChanges(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles);

    // Maps (model row, logical column) to the id of its registered cell; mutable because const
    // lookups create cells lazily.
    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};

// A header gives only a Name, taken from the horizontal header data. A body cell's Name prefers
// AccessibleTextRole and falls back to DisplayRole when that is empty.
QString GridCell::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    const QAbstractItemModel* model = m_view->model();
    if (isHeader()) {
        return t == QAccessible::Name
                   ? model->headerData(m_column, Qt::Horizontal, Qt::DisplayRole).toString()
                   : QString();
    }
    if (t == QAccessible::Name) {
        const QString spoken = model->data(index(), Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? model->data(index(), Qt::DisplayRole).toString() : spoken;
    }
    if (t == QAccessible::Description)
        return model->data(index(), Qt::AccessibleDescriptionRole).toString();
    return {};
}

// Rectangles are in screen coordinates. A header section is built from its viewport position and
// size in the header; a body cell comes from the view's visualRect. Both are mapped through the
// matching viewport.
QRect GridCell::rect() const
{
    if (!isValid())
        return {};
    if (isHeader()) {
        const QHeaderView* header = m_view->horizontalHeader();
        const QRect section(header->sectionViewportPosition(m_column), 0,
                            header->sectionSize(m_column), header->height());
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    const QRect visual = m_view->visualRect(index());
    return QRect(m_view->viewport()->mapToGlobal(visual.topLeft()), visual.size());
}

QAccessible::State GridCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // A hidden column or a hidden view makes the cell invisible; header cells report nothing
    // beyond this.
    state.invisible = m_view->isColumnHidden(m_column) || !m_view->isVisible();
    if (isHeader())
        return state;
    state.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
    state.selected = isSelected();
    state.focusable = true;
    state.focused = m_view->hasFocus() && m_view->currentIndex() == index();
    state.editable = (m_view->model()->flags(index()) & Qt::ItemIsEditable) != 0;
    if (isCheckable()) {
        state.checkable = true;
        state.checked = isChecked();
    }
    return state;
}

// The new state is written through the model, so the dataChanged connection in GridTable announces
// it like any other tick.
void GridCell::doAction(const QString& name)
{
    if (name != toggleAction() || !isCheckable())
        return;
    m_view->model()->setData(index(), isChecked() ? Qt::Unchecked : Qt::Checked,
                             Qt::CheckStateRole);
}

// parent() is the interface the factory made for the view, so the cast assumes that view is served
// by GridTable.
QList<QAccessibleInterface*> GridCell::columnHeaderCells() const
{
    auto* grid = static_cast<GridTable*>(parent());
    return grid ? QList<QAccessibleInterface*>{grid->cell(-1, m_column)}
                : QList<QAccessibleInterface*>{};
}

GridTable::GridTable(QTableView* view) : QAccessibleWidget(view, QAccessible::Table)
{
    // Hiding, showing or moving a column renumbers the accessible columns; tell the clients.
    QHeaderView* header = view->horizontalHeader();
    QObject::connect(header, &QHeaderView::sectionResized, view,
                     [this](int, int oldSize, int newSize) {
                         // Only a resize to or from zero width is announced; ordinary width drags
                         // leave the column numbering unchanged.
                         if ((oldSize == 0) != (newSize == 0))
                             announceLayoutChange();
                     });
    QObject::connect(header, &QHeaderView::sectionMoved, view,
                     [this](int, int, int) { announceLayoutChange(); });
    // A box ticked by mouse, key or program is heard at once, as a check list's item is.
    if (QAbstractItemModel* model = view->model())
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, view,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) { announceCheckChanges(topLeft, bottomRight, roles); });
}

// An empty roles list means any role may have changed, so it is treated like a CheckStateRole
// change. Each checkable cell in the range gets a state-change event whose checked flag marks
// "checked changed", not the new value.
void GridTable::announceCheckChanges(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    if (!QAccessible::isActive() || (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole)))
        return;
    QAccessible::State checkedChanged;
    checkedChanged.checked = true;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
            // dataChanged indexes use logical columns, which is what cell() takes; hidden columns
            // get cells too.
            auto* changed = static_cast<GridCell*>(cell(row, column));
            if (!changed->isCheckable())
                continue;
            QAccessibleStateChangeEvent event(changed, checkedChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// A ModelReset event makes clients read the whole table again, because accessible column numbers
// shift when columns are hidden or moved.
void GridTable::announceLayoutChange()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(view(), QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void GridTable::clearCells()
{
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

// Returns the already registered interface when the key is cached, so repeated queries for one
// cell give the same object; otherwise it creates, registers and caches a new one.
QAccessibleInterface* GridTable::cell(int row, int logicalColumn) const
{
    const QPair<int, int> key(row, logicalColumn);
    if (const auto found = m_cells.constFind(key); found != m_cells.cend())
        return QAccessible::accessibleInterface(*found);
    auto* made = new GridCell(view(), row, logicalColumn);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// Takes a model row and an accessible column; the header row cannot be reached here.
QAccessibleInterface* GridTable::cellAt(int row, int column) const
{
    const QList<int> shown = columns();
    if (row < 0 || row >= rowCount() || column < 0 || column >= shown.size())
        return nullptr;
    return cell(row, shown.at(column));
}

// For example, 10 rows, a shown header and 3 visible columns give (10 + 1) * 3 = 33 children.
int GridTable::childCount() const
{
    return (rowCount() + (headerShown() ? 1 : 0)) * columnCount();
}

// Inverse of the numbering: with 3 visible columns and a shown header, index 4 gives row 4 / 3 - 1
// = 0 and column shown.at(4 % 3 = 1); indexes 0 to 2 are the header cells (row -1).
QAccessibleInterface* GridTable::child(int index) const
{
    const QList<int> shown = columns();
    if (index < 0 || index >= childCount() || shown.isEmpty())
        return nullptr;
    const int row = int(index / shown.size()) - (headerShown() ? 1 : 0);
    return cell(row, shown.at(index % shown.size()));
}

int GridTable::indexOfChild(const QAccessibleInterface* child) const
{
    // Only the cells made here have no object of their own and this grid as their parent.
    if (!child || child->object() || child->parent() != this ||
        (child->role() != QAccessible::Cell && child->role() != QAccessible::ColumnHeader))
        return -1;
    // The checks above guarantee this is a GridCell made by cell().
    const auto* gridCell = static_cast<const GridCell*>(child);
    const int column = int(columns().indexOf(gridCell->logicalColumn()));
    // A hidden column, or a header cell while the header is hidden, has no child number.
    if (column < 0 || (gridCell->isHeader() && !headerShown()))
        return -1;
    // The header row takes number row 0 when shown, so model row r becomes row r + 1.
    const int row = gridCell->modelRow() + (headerShown() ? 1 : 0);
    return row * columnCount() + column;
}

// The header is tested first because its viewport lies outside the table's viewport; a point in
// the header but past the last section yields nullptr.
QAccessibleInterface* GridTable::childAt(int x, int y) const
{
    const QPoint global(x, y);
    QHeaderView* header = view()->horizontalHeader();
    if (headerShown()) {
        const QPoint inHeader = header->viewport()->mapFromGlobal(global);
        if (header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            return column < 0 ? nullptr : cell(-1, column);
        }
    }
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(global));
    return at.isValid() ? cell(at.row(), at.column()) : nullptr;
}

// The current index of a hidden column has no accessible child, so no focus child is reported.
QAccessibleInterface* GridTable::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (!current.isValid() || view()->isColumnHidden(current.column()))
        return nullptr;
    return cell(current.row(), current.column());
}

QString GridTable::columnDescription(int column) const
{
    const QList<int> shown = columns();
    if (column < 0 || column >= shown.size() || !view()->model())
        return {};
    // headerData here uses its default role, DisplayRole.
    return view()->model()->headerData(shown.at(column), Qt::Horizontal).toString();
}

// Selected indexes in hidden columns are skipped so every returned cell has a visible column.
QList<QAccessibleInterface*> GridTable::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (!view()->selectionModel())
        return cells;
    const QList<QModelIndex> selected = view()->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (!view()->isColumnHidden(index.column()))
            cells.append(cell(index.row(), index.column()));
    }
    return cells;
}

// Returns accessible column numbers, not logical columns.
QList<int> GridTable::selectedColumns() const
{
    QList<int> selected;
    const QList<int> shown = columns();
    for (int column = 0; column < shown.size(); ++column) {
        if (isColumnSelected(column))
            selected.append(column);
    }
    return selected;
}

QList<int> GridTable::selectedRows() const
{
    QList<int> selected;
    for (int row = 0; row < rowCount(); ++row) {
        if (isRowSelected(row))
            selected.append(row);
    }
    return selected;
}

bool GridTable::isColumnSelected(int column) const
{
    const QList<int> shown = columns();
    return view()->selectionModel() && column >= 0 && column < shown.size() &&
           view()->selectionModel()->isColumnSelected(shown.at(column));
}

bool GridTable::isRowSelected(int row) const
{
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row);
}

// A valid row wins over the column. A row is selected through its column-0 index with the Rows
// flag, a column through its row-0 index with the Columns flag. Returns false with no selection
// model, with NoSelection, or when neither argument is in range.
bool GridTable::select(int row, int column, QItemSelectionModel::SelectionFlags how)
{
    QItemSelectionModel* selection = view()->selectionModel();
    const QList<int> shown = columns();
    if (!selection || view()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    if (row >= 0 && row < rowCount()) {
        selection->select(view()->model()->index(row, 0), how | QItemSelectionModel::Rows);
        return true;
    }
    if (column >= 0 && column < shown.size()) {
        selection->select(view()->model()->index(0, shown.at(column)),
                          how | QItemSelectionModel::Columns);
        return true;
    }
    return false;
}

// Any QTableView, subclasses included, gets a GridTable; for other objects it returns nullptr.
QAccessibleInterface* GridFactory(const QString&, QObject* object)
{
    auto* view = qobject_cast<QTableView*>(object);
    return view ? new GridTable(view) : nullptr;
}

// The view numbers the cells of its focus and selection events the way Qt's own table does: row
// by row over every model column, with a header row and a row-header column always counted,
// shown or not. Returns the number of the same cell among this grid's children, or -1 (the grid
// itself) for a header or a hidden column.
int GridChildFromViewNumber(const QTableView* view, int number)
{
    // Example: 4 model columns give width 5, and number 12 gives row 1 and column 1. With shown =
    // [2, 1] and the header shown, the result is (1 + 1) * 2 + 1 = 5, which child(5) maps back to
    // row 1, logical column 1.
    const int width = view->model()->columnCount() + 1;
    const int row = number / width - 1;
    const int column = number % width - 1;
    const QList<int> shown = VisibleGridColumns(view);
    const int shownColumn = int(shown.indexOf(column));
    if (row < 0 || column < 0 || shownColumn < 0)
        return -1;
    const int headerRow = view->horizontalHeader()->isHidden() ? 0 : 1;
    return (row + headerRow) * int(shown.size()) + shownColumn;
}

// The update handler that was installed before RenumberGridEvents; null when none was.
QAccessible::UpdateHandler g_nextHandler = nullptr;

void RenumberGridEvents(QAccessibleEvent* event)
{
    // Only events of views served by GridTable, with a child number of 0 or more, are renumbered;
    // events about the view itself (child -1) pass through unchanged.
    auto* view = qobject_cast<QTableView*>(event->object());
    if (view && view->model() && event->child() >= 0 &&
        dynamic_cast<GridTable*>(QAccessible::queryAccessibleInterface(view)))
        event->setChild(GridChildFromViewNumber(view, event->child()));
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // No handler before this one: deliver as Qt would (cache upkeep and the platform bridge).
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&RenumberGridEvents);
}

} // namespace

// Walks visual positions left to right, maps each to its logical section and skips hidden ones;
// e.g. visual order [2, 0, 1] with section 0 hidden gives [2, 1]. A null view gives an empty list.
QList<int> VisibleGridColumns(const QTableView* view)
{
    QList<int> shown;
    if (!view)
        return shown;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            shown.append(logical);
    }
    return shown;
}

void InstallGridAccessibility()
{
    // The static flag keeps the factory and handler from being installed twice, which would chain
    // RenumberGridEvents to itself.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&GridFactory);
    g_nextHandler = QAccessible::installUpdateHandler(&RenumberGridEvents);
}
