/*
 * Backs the task grid with TASK rows held in memory and writes each in-place edit straight to the
 * TASK table before changing the cached row. reload reads the ITEM names and the tasks (optionally
 * of one STATUS) into locals first, then swaps them in inside one model reset, so a query that
 * raises SqlError leaves the old rows in view. data routes each role through displayValue,
 * editValue and sortValue, which fall back on one another. setData writes through writeAmount or
 * writeColumn; an update that matches no row goes to rowGone, which warns and queues a reload. A
 * status change that no longer matches the filter drops the row through leaveFilterIfNeeded.
 */
#include "tasks/TaskModel.h"

#include "store/SqlError.h"
#include "store/Statement.h"
#include "widgets/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {
// Copies one result row into a TaskRow by column name, so the SELECT in reload must name every one
// of these columns; RULED comes from the EXISTS subquery, and any non-zero value counts as ruled.
TaskRow readTask(Statement& s)
{
    TaskRow task;
    task.id = s.integer(u"ID"_s);
    task.name = s.text(u"NAME"_s);
    task.itemId = s.integer(u"ITEM_ID"_s);
    task.budget = s.money(u"BUDGET"_s);
    task.persons = s.text(u"PERSONS"_s);
    task.beginDate = s.date(u"BEGIN_DATE"_s);
    task.endDate = s.date(u"END_DATE"_s);
    task.fact = s.money(u"FACT"_s);
    task.status = int(s.integer(u"STATUS"_s));
    task.goImage = int(s.integer(u"GO_IMAGE"_s));
    task.remark = s.text(u"REMARK"_s);
    task.defineId = s.integer(u"DEFINE_ID"_s);
    task.url = s.text(u"URL"_s);
    task.go = s.text(u"GO"_s);
    task.ruledBudget = s.integer(u"RULED"_s) != 0;
    return task;
}

// An invalid date shows as an empty cell rather than as text.
QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : QString();
}
} // namespace

// The model starts closed, with no rows, until the first reload sets m_open.
TaskModel::TaskModel(QSqlDatabase db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

void TaskModel::reload()
{
    // Both queries fill locals; no member is touched until both have succeeded.
    QHash<qint64, QString> categories;
    QList<qint64> order;
    Statement items(m_db, u"SELECT ID, NAME FROM ITEM ORDER BY ID"_s);
    for (items.exec(); items.next();) {
        categories.insert(items.integer(0), items.text(1));
        // order keeps the ITEM IDs in ascending ID order for categoryNames, because the QHash
        // itself has no order.
        order.append(items.integer(0));
    }
    // RULED is 1 when at least one BUDGET_RULE row of the task has a non-zero RULE; flags uses it
    // to lock the budget cell.
    QString sql = u"SELECT ID, NAME, ITEM_ID, BUDGET, PERSONS, BEGIN_DATE, END_DATE, FACT, STATUS, "
                  "GO_IMAGE, REMARK, DEFINE_ID, URL, GO, EXISTS (SELECT 1 FROM BUDGET_RULE R "
                  "WHERE R.TASK_ID = TASK.ID AND R.RULE <> 0) AS RULED FROM TASK"_s;
    // The STATUS value is bound as a parameter rather than spliced into the text; with no filter
    // every task is read.
    if (m_statusFilter)
        sql += u" WHERE STATUS = ?"_s;
    Statement tasks(m_db, sql + u" ORDER BY ID"_s);
    if (m_statusFilter)
        tasks.bind(*m_statusFilter);
    std::vector<TaskRow> rows;
    for (tasks.exec(); tasks.next();)
        rows.push_back(readTask(tasks));

    // The reset wraps only the member swaps, so views never see half-replaced data.
    beginResetModel();
    m_categories = categories;
    m_categoryOrder = order;
    m_rows = std::move(rows);
    // From here on setStatusFilter re-reads at once.
    m_open = true;
    endResetModel();
}

void TaskModel::close()
{
    // Category names are kept; only the rows go, and m_open false keeps setStatusFilter from
    // reading the database until the next reload.
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

void TaskModel::setStatusFilter(std::optional<int> status)
{
    // The filter is stored even while closed, so the next reload applies it.
    m_statusFilter = status;
    if (m_open)
        reload();
}

Money TaskModel::totalBudget() const
{
    // Sums every row held, which are those passing the STATUS filter; TaskPane::UpdateTotals sums
    // only the rows the grid shows instead.
    Money sum;
    for (const TaskRow& task : m_rows)
        sum += task.budget;
    return sum;
}

Money TaskModel::totalFact() const
{
    Money sum;
    for (const TaskRow& task : m_rows)
        sum += task.fact;
    return sum;
}

int TaskModel::rowOf(qint64 taskId) const
{
    // Linear search by ID; -1 when the task is not loaded, for example because it is filtered out
    // or deleted.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == taskId)
            return int(row);
    }
    return -1;
}

QStringList TaskModel::categoryNames() const
{
    // Names come in ITEM ID order, one per category, from the same query that filled the hash.
    QStringList names;
    for (qint64 id : m_categoryOrder)
        names.append(m_categories.value(id));
    return names;
}

void TaskModel::setActionPictures(const QPixmap& window, const QPixmap& portal)
{
    // Index 0 serves GO_IMAGE 1 and index 1 serves GO_IMAGE 2; data subtracts one to pick.
    m_actionPictures[0] = window;
    m_actionPictures[1] = portal;
}

int TaskModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TaskModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // One caption per Column value, in enum order, up to ColumnCount.
    static const QString captions[ColumnCount] = {
        u"事项名称"_s, u"事项类别"_s, u"预算"_s, u"办事人员"_s, u"起始日期"_s, u"结束日期"_s,
        u"实际金额"_s, u"已完成"_s,   u"办理"_s, u"备注"_s,     u"DEFINE_ID"_s};
    return section >= 0 && section < ColumnCount ? captions[section] : QVariant();
}

Qt::ItemFlags TaskModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case Budget:
        // A budget priced per table or per guest follows the guest list, not typing.
        if (index.row() < rowCount() && m_rows[std::size_t(index.row())].ruledBudget)
            return flags;
        return flags | Qt::ItemIsEditable;
    case BeginDate:
    case EndDate:
    case Fact:
    case Remark:
        return flags | Qt::ItemIsEditable;
    // Done changes only through its check box, never a text editor; setData accepts it only with
    // CheckStateRole.
    case Done:
        return flags | Qt::ItemIsUserCheckable;
    // Name, Category, Persons, Action and DefineId stay read-only.
    default:
        return flags;
    }
}

QVariant TaskModel::data(const QModelIndex& index, int role) const
{
    // A row beyond m_rows gets an empty value instead of an out-of-range read.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TaskRow& task = m_rows[std::size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(task, column);
    case Qt::EditRole:
        return editValue(task, column);
    case SortRole:
        return sortValue(task, column);
    case Qt::CheckStateRole:
        // Only STATUS 1 counts as checked; 0 or any other value shows unchecked.
        return column == Done ? QVariant(task.status == 1 ? Qt::Checked : Qt::Unchecked)
                              : QVariant();
    case Qt::DecorationRole:
        // GO_IMAGE 2 picks m_actionPictures[1]; 0 or any value other than 1 and 2 shows no
        // picture.
        if (column == Action && (task.goImage == 1 || task.goImage == 2))
            return m_actionPictures[task.goImage - 1];
        return {};
    case Qt::TextAlignmentRole:
        if (column == Budget || column == Fact)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Only the two free-text columns get a tooltip, which repeats the full text of a cut-off
        // cell.
        return column == Name || column == Remark ? displayValue(task, column) : QVariant();
    default:
        return {};
    }
}

// Done and Action have no text; they show through CheckStateRole and DecorationRole, so they fall
// to the default.
QVariant TaskModel::displayValue(const TaskRow& task, int column) const
{
    switch (column) {
    case Name:
        return task.name;
    case Category:
        return m_categories.value(task.itemId);
    case Budget:
        return task.budget.formatted(2);
    case Persons:
        return task.persons;
    case BeginDate:
        return dateText(task.beginDate);
    case EndDate:
        return dateText(task.endDate);
    case Fact:
        return task.fact.formatted(2);
    case Remark:
        return task.remark;
    case DefineId:
        // The ID is returned as a number, so sortValue's fallback sorts this column numerically
        // rather than as text.
        return task.defineId;
    default:
        return {};
    }
}

// Editors get an amount as plain text and a date as a QDate rather than the display strings; other
// columns edit what they show.
QVariant TaskModel::editValue(const TaskRow& task, int column) const
{
    switch (column) {
    case Budget:
        return task.budget.toText();
    case Fact:
        return task.fact.toText();
    case BeginDate:
        return task.beginDate;
    case EndDate:
        return task.endDate;
    default:
        return displayValue(task, column);
    }
}

QVariant TaskModel::sortValue(const TaskRow& task, int column) const
{
    // Amounts sort by raw value and Done and Action by their codes rather than by display text;
    // the other columns sort as shown.
    switch (column) {
    case Budget:
        return task.budget.raw();
    case Fact:
        return task.fact.raw();
    case Done:
        return task.status;
    case Action:
        return task.goImage;
    default:
        return displayValue(task, column);
    }
}

bool TaskModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags decides what may change, so a ruled budget or a read-only column refuses the value
    // here as well.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int row = index.row();
    TaskRow& task = m_rows[std::size_t(row)];
    switch (index.column()) {
    case Budget:
    case Fact:
        return role == Qt::EditRole && writeAmount(row, index.column(), value);
    case Done: {
        if (role != Qt::CheckStateRole)
            return false;
        // Any check state other than Checked stores 0.
        const int status = value.toInt() == Qt::Checked ? 1 : 0;
        // The database is written first; the cached row changes only when that succeeds.
        if (!writeColumn(row, u"STATUS"_s, status))
            return false;
        task.status = status;
        emit dataChanged(index, index);
        // Runs after dataChanged because it may remove the very row the index points to.
        leaveFilterIfNeeded(row);
        return true;
    }
    case BeginDate:
    case EndDate: {
        const QDate date = value.toDate();
        const bool begin = index.column() == BeginDate;
        // An invalid date is stored as NULL, clearing the column.
        if (!writeColumn(row, begin ? u"BEGIN_DATE"_s : u"END_DATE"_s,
                         date.isValid() ? QVariant(DateText(date)) : QVariant()))
            return false;
        (begin ? task.beginDate : task.endDate) = date;
        emit dataChanged(index, index);
        return true;
    }
    case Remark:
        if (!writeColumn(row, u"REMARK"_s, value.toString()))
            return false;
        task.remark = value.toString();
        emit dataChanged(index, index);
        return true;
    default:
        return false;
    }
}

bool TaskModel::writeAmount(int row, int column, const QVariant& value)
{
    // Text that does not parse as money is refused before any database work.
    const std::optional<Money> amount = Money::parse(value.toString());
    if (!amount)
        return false;
    const bool budget = column == Budget;
    // A refused amount is dropped quietly: the cell keeps its stored value.
    try {
        Statement update(m_db, budget ? u"UPDATE TASK SET BUDGET = ? WHERE ID = ?"_s
                                      : u"UPDATE TASK SET FACT = ? WHERE ID = ?"_s);
        update.bind(*amount).bind(m_rows[std::size_t(row)].id).exec();
        // No row updated means the task was deleted elsewhere.
        if (update.rowsAffected() == 0)
            return rowGone(value.toString());
    } catch (const SqlError&) {
        return false;
    }
    (budget ? m_rows[std::size_t(row)].budget : m_rows[std::size_t(row)].fact) = *amount;
    emit dataChanged(index(row, column), index(row, column));
    // Emitted after the cached amount changes, so totals recomputed on this signal include the new
    // value.
    emit amountChanged();
    return true;
}

bool TaskModel::writeColumn(int row, const QString& column, const QVariant& stored)
{
    try {
        // In this file column is only one of the fixed names passed by setData; the value itself
        // is bound.
        Statement update(m_db, u"UPDATE TASK SET "_s + column + u" = ? WHERE ID = ?"_s);
        update.bind(stored).bind(m_rows[std::size_t(row)].id).exec();
        if (update.rowsAffected() == 0)
            return rowGone(typedText(column, stored));
        return true;
    } catch (const SqlError& error) {
        // The engine's message (for instance a remark over 50 characters) tells the user why.
        ShowWarning(error.message());
        return false;
    }
}

QString TaskModel::typedText(const QString& column, const QVariant& stored)
{
    if (column == u"STATUS"_s)
        return stored.toInt() == 1 ? u"已完成"_s : u"未完成"_s;
    return stored.toString();
}

bool TaskModel::rowGone(const QString& typed)
{
    ShowWarning(RowGoneError(typed).message());
    // The grid shows what the database holds; reloaded once the editor has let go of the row.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                // The deferred reload has no caller to raise to, so its error is shown here.
                reload();
            } catch (const SqlError& error) {
                ShowWarning(error.message());
            }
        },
        Qt::QueuedConnection);
    // Always false, so setData reports that the edit did not take.
    return false;
}

void TaskModel::leaveFilterIfNeeded(int row)
{
    // Nothing happens with no filter or when the new status still matches; otherwise the row
    // leaves the model at once, without a reload.
    if (!m_statusFilter || m_rows[std::size_t(row)].status == *m_statusFilter)
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}
