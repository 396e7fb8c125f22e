/*
 * Shows TaskModel rows through TaskSortProxy in a table with a delegate per column and two
 * layouts. The proxy filters by the category chosen in the FilterHeader list and sorts by
 * SortRole. Dynamic sorting is off, so the order changes only when sort is called; it starts with
 * DefineId ascending. Delegate and focus signals carry TaskRow references, found by mapping proxy
 * indexes back to source rows. Column widths are recomputed on every resize and layout change,
 * splitting the viewport width in designWidth proportions.
 */
#include "tasks/TaskGrid.h"

#include "widgets/Delegates.h"
#include "widgets/FilterHeader.h"

#include <QKeyEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

TaskSortProxy::TaskSortProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(TaskModel::SortRole);
    // With dynamic sorting off, an edit never moves its row from under the cursor; only the next
    // sort call reorders.
    setDynamicSortFilter(false);
}

void TaskSortProxy::setCategory(const QString& category)
{
    m_category = category;
    // Reruns filterAcceptsRow over every source row with the new category.
    invalidateFilter();
}

bool TaskSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // An empty category is the "all" choice and accepts every row.
    if (m_category.isEmpty())
        return true;
    const auto* model = static_cast<const TaskModel*>(sourceModel());
    // Rows match on the category's name, not its id, because the header list offers names.
    return model->categoryName(model->task(sourceRow).itemId) == m_category;
}

TaskGrid::TaskGrid(TaskModel* model, QWidget* parent)
    : QTableView(parent), m_model(model), m_proxy(new TaskSortProxy(this)),
      m_header(new FilterHeader(this))
{
    setObjectName(u"GridTask"_s);
    m_proxy->setSourceModel(model);
    setHorizontalHeader(m_header);
    setModel(m_proxy);
    // DefineId is hidden below, but sorting on it gives catalogue order.
    m_proxy->sort(TaskModel::DefineId, Qt::AscendingOrder);
    setAccessibleName(u"结婚事项"_s);
    m_header->setFilterColumn(TaskModel::Category);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged is among the triggers, so moving onto a cell opens its editor, and any key
    // typed starts editing.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(true);
    setColumnHidden(TaskModel::DefineId, true);
    installDelegates();
    connect(m_header, &QHeaderView::sectionClicked, this, &TaskGrid::onHeaderClicked);
    connect(m_header, &FilterHeader::filterChanged, this,
            [this](int, const QString& value) { m_proxy->setCategory(value); });
    // m_compact already starts true, but this call is what hides the columns, sets the row height
    // and shares out the widths.
    setCompact(true);
}

void TaskGrid::installDelegates()
{
    setItemDelegateForColumn(TaskModel::Budget, new AmountDelegate(this));
    setItemDelegateForColumn(TaskModel::Fact, new AmountDelegate(this));
    setItemDelegateForColumn(TaskModel::BeginDate, new DateDelegate(this));
    setItemDelegateForColumn(TaskModel::EndDate, new DateDelegate(this));
    setItemDelegateForColumn(TaskModel::Done, new CheckDelegate(this));
    setItemDelegateForColumn(TaskModel::Remark, new MemoDelegate(this));
    auto* persons = new ButtonDelegate(this);
    setItemDelegateForColumn(TaskModel::Persons, persons);
    connect(persons, &ButtonDelegate::buttonClicked, this, [this](const QModelIndex& index) {
        // The proxy row differs from the model row once a filter or sort applies, so the index is
        // mapped back first.
        emit preparersClicked(m_model->task(m_proxy->mapToSource(index).row()));
    });
    auto* action = new PictureDelegate(this);
    setItemDelegateForColumn(TaskModel::Action, action);
    connect(action, &PictureDelegate::clicked, this, [this](const QModelIndex& index) {
        emit actionClicked(m_model->task(m_proxy->mapToSource(index).row()));
    });
}

int TaskGrid::designWidth(int column)
{
    // The date columns hold a whole yyyy-MM-dd; the category and remark give way to them.
    static const int widths[TaskModel::ColumnCount] = {223, 84, 59, 96, 84, 84, 69, 42, 33, 155, 0};
    // Any column outside 0..ColumnCount-1 counts as width 0.
    return column >= 0 && column < TaskModel::ColumnCount ? widths[column] : 0;
}

void TaskGrid::setCompact(bool compact)
{
    m_compact = compact;
    // Only columns numbered below DefineId are toggled; DefineId itself stays hidden from the
    // constructor.
    for (int column = 0; column < TaskModel::DefineId; ++column) {
        const bool always =
            column == TaskModel::Name || column == TaskModel::Fact || column == TaskModel::Done;
        setColumnHidden(column, compact && !always);
    }
    m_header->setVisible(!compact);
    setShowGrid(!compact);
    // The compact list draws a line under each row only.
    setProperty("compactRows", compact);
    setStyleSheet(compact
                      ? u"QTableView#GridTask::item { border-bottom: 1px solid palette(mid); }"_s
                      : QString());
    // Compact rows are taller (34 against 24 pixels) to make room for the line under each one.
    verticalHeader()->setDefaultSectionSize(compact ? 34 : 24);
    stretchColumns();
}

const TaskRow* TaskGrid::focusedTask() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return nullptr;
    const QModelIndex source = m_proxy->mapToSource(current);
    // Only the mapped source row is trusted; an index the proxy cannot map gives nullptr.
    return source.isValid() ? &m_model->task(source.row()) : nullptr;
}

bool TaskGrid::focusTask(qint64 taskId)
{
    // Searches the proxy's rows, so a task hidden by the category filter is reported as not found.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, TaskModel::Name);
        if (m_model->task(m_proxy->mapToSource(index).row()).id == taskId) {
            setCurrentIndex(index);
            scrollTo(index);
            return true;
        }
    }
    return false;
}

void TaskGrid::clearCategoryFilter()
{
    // Acts only when a filter is set, so choosing "all" again is never repeated.
    if (!m_header->currentFilter().isEmpty())
        m_header->chooseFilter(QString());
}

QList<int> TaskGrid::visibleSourceRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        rows.append(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
    return rows;
}

void TaskGrid::postPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        // The editor's value reaches the model before the editor closes; NoHint keeps the cursor
        // where it is.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TaskGrid::refreshCategories()
{
    m_header->setFilterValues(m_model->categoryNames());
}

void TaskGrid::onHeaderClicked(int column)
{
    // The name header restores catalogue order and hides the sort indicator instead of sorting by
    // name.
    if (column == TaskModel::Name) {
        m_headerSort = false;
        m_sortColumn = -1;
        m_header->setSortIndicatorShown(false);
        m_proxy->sort(TaskModel::DefineId, Qt::AscendingOrder);
        return;
    }
    // The action column is never sorted.
    if (column == TaskModel::Action)
        return;
    // A first click on a column sorts ascending, a second on the same column descending, and a
    // third ascending again; clicking another column starts ascending.
    const bool again = m_headerSort && m_sortColumn == column;
    m_sortOrder =
        again && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_headerSort = true;
    m_sortColumn = column;
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(column, m_sortOrder);
    m_proxy->sort(column, m_sortOrder);
}

void TaskGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    stretchColumns();
}

void TaskGrid::stretchColumns()
{
    int designTotal = 0;
    for (int column = 0; column < TaskModel::ColumnCount; ++column) {
        if (!isColumnHidden(column))
            designTotal += designWidth(column);
    }
    // With no visible column carrying a design width there is nothing to share, and the widths
    // stay as they are.
    if (designTotal == 0)
        return;
    const int available = viewport()->width();
    int used = 0;
    int lastShown = -1;
    for (int column = 0; column < TaskModel::ColumnCount; ++column) {
        if (isColumnHidden(column))
            continue;
        // The integer division truncates. E.g. a 600-pixel viewport with design widths 223, 84 and
        // 42 (total 349) gives 383, 144 and 72, leaving 1 pixel over.
        const int width = available * designWidth(column) / designTotal;
        setColumnWidth(column, width);
        used += width;
        lastShown = column;
    }
    // The last shown column absorbs what truncation left, so the columns fill the viewport
    // exactly; in the example it becomes 73.
    if (lastShown >= 0)
        setColumnWidth(lastShown, columnWidth(lastShown) + available - used);
}

void TaskGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter moves on to the next cell, row after row.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // MoveNext steps to the next cell and wraps to the next row; at the very end no valid
        // index comes back and the cursor stays put.
        QModelIndex next = moveCursor(QAbstractItemView::MoveNext, Qt::NoModifier);
        if (next.isValid())
            setCurrentIndex(next);
        return;
    }
    // Delete or Backspace on a date cell that is not being edited empties it.
    const QModelIndex current = currentIndex();
    const bool dateCell =
        current.column() == TaskModel::BeginDate || current.column() == TaskModel::EndDate;
    if (dateCell && state() != EditingState &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        // The empty date is written through the proxy to the model; it goes to whatever cell is
        // current.
        model()->setData(current, QDate(), Qt::EditRole);
        return;
    }
    QTableView::keyPressEvent(event);
}

void TaskGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A move within the same row does not emit; a new row, or the first current index after none,
    // does.
    if (current.row() != previous.row() || !previous.isValid())
        emit focusedTaskChanged(focusedTask());
}
