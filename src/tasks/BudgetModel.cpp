/*
 * Serves budget rows to Qt views, either as a flat list or as a two-level tree of categories and
 * tasks. Each amount or rule edit goes through an optional writer before the model changes its own
 * copy. setRows, setRules and setGrouped each reset the model and rebuild derived state.
 * applyRules overwrites the amount of every row that has a rule, and regroup rebuilds the category
 * buckets that index, parent and rowOf read. A task index stores 0 when ungrouped, or its
 * category's position + 1 when grouped, so rowOf can map any index back to m_rows.
 */
#include "tasks/BudgetModel.h"

#include "report/ReportFormats.h"
#include "widgets/ActionGuard.h"

#include <QColor>
#include <QFont>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// internalId of a category row; a task row under a category carries its category's
// position + 1.
constexpr quintptr kTopLevel = 0;
} // namespace

BudgetModel::BudgetModel(QObject* parent) : QAbstractItemModel(parent) {}

// Rules are applied before regrouping, all inside one reset, so views never see the new rows with
// stale amounts or stale category buckets.
void BudgetModel::setRows(const QList<BudgetRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    applyRules();
    regroup();
    endResetModel();
}

// Names only feed the captions of category rows; the grouping depends on each row's itemId, so no
// regroup is needed here.
void BudgetModel::setCategories(const QHash<qint64, QString>& names)
{
    beginResetModel();
    m_categories = names;
    endResetModel();
}

void BudgetModel::setGrouped(bool grouped)
{
    beginResetModel();
    m_grouped = grouped;
    regroup();
    endResetModel();
}

// Buckets positions in m_rows by itemId. QMap iterates keys in ascending order and each list keeps
// the order of m_rows, e.g. rows with itemIds 5, 2, 5 give m_groupIds {2, 5} and m_groupRows {{1},
// {0, 2}}.
void BudgetModel::regroup()
{
    QMap<qint64, QList<int>> groups; // ascending category id
    for (int i = 0; i < m_rows.size(); ++i)
        groups[m_rows.at(i).itemId].append(i);
    m_groupIds = groups.keys();
    m_groupRows = groups.values();
}

// Rules and headcount together decide the ruled amounts, so both are replaced before applyRules
// recomputes them.
void BudgetModel::setRules(const QHash<qint64, BudgetRules::Rule>& rules,
                           const BudgetRules::Headcount& count)
{
    beginResetModel();
    m_rules = rules;
    m_count = count;
    applyRules();
    endResetModel();
}

// Only rows with a rule are touched; a row without one keeps the amount it was given, including
// one whose rule has just been dropped from the hash.
void BudgetModel::applyRules()
{
    for (BudgetRow& row : m_rows) {
        const auto rule = m_rules.constFind(row.id);
        if (rule != m_rules.constEnd())
            row.budget = BudgetRules::AmountOf(*rule, m_count);
    }
}

void BudgetModel::setPayments(const QHash<qint64, Payments::Totals>& totals)
{
    beginResetModel();
    m_payments = totals;
    endResetModel();
}

// A task absent from m_rules gets a default Rule that carries only its ID, so its kind is Fixed.
BudgetRules::Rule BudgetModel::ruleOf(qint64 taskId) const
{
    BudgetRules::Rule fixed;
    fixed.taskId = taskId;
    return m_rules.value(taskId, fixed);
}

bool BudgetModel::setRule(const BudgetRules::Rule& rule)
{
    // For a task not among the rows, find_if returns the end, so row equals m_rows.size() and the
    // call fails before any writer runs.
    const int row = int(std::find_if(m_rows.cbegin(), m_rows.cend(),
                                     [&](const BudgetRow& r) { return r.id == rule.taskId; }) -
                        m_rows.cbegin());
    if (row >= m_rows.size())
        return false;
    // The rule writer runs before any model state changes, so a refusal leaves the rule and the
    // amount as they were.
    if (m_ruleWriter && !RunGuarded([&] { m_ruleWriter(rule); }))
        return false;
    BudgetRow& task = m_rows[row];
    // Fixed removes the rule but leaves the current amount in place, so the line keeps its last
    // figure and flags makes it editable again.
    if (rule.kind == BudgetRules::Kind::Fixed) {
        m_rules.remove(rule.taskId);
    } else {
        m_rules.insert(rule.taskId, rule);
        task.budget = BudgetRules::AmountOf(rule, m_count);
    }
    const QModelIndex amount = amountIndex(rule.taskId);
    // The range from Name to Open covers the amount, the rule text and the row's changed
    // editability.
    emit dataChanged(amount.siblingAtColumn(Name), amount.siblingAtColumn(Open));
    emit ruleEdited(rule);
    emit budgetEdited(task.id, task.budget);
    return true;
}

Money BudgetModel::factTotal() const
{
    Money sum;
    for (const BudgetRow& row : m_rows)
        sum += row.fact;
    return sum;
}

// Sums every entry of the payments hash, whichever rows are currently loaded.
Payments::Totals BudgetModel::paymentTotals() const
{
    Payments::Totals sum;
    for (const Payments::Totals& totals : m_payments) {
        sum.paid += totals.paid;
        sum.open += totals.open;
    }
    return sum;
}

Money BudgetModel::total() const
{
    Money sum;
    for (const BudgetRow& row : m_rows)
        sum += row.budget;
    return sum;
}

// Linear search by task ID. When grouped, it also looks up the row's position in each category's
// bucket, e.g. m_rows position 2 in bucket {0, 2} of category 1 yields index(1, Budget, index(1,
// 0)).
QModelIndex BudgetModel::amountIndex(qint64 taskId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id != taskId)
            continue;
        if (!m_grouped)
            return index(i, Budget);
        for (int g = 0; g < m_groupRows.size(); ++g) {
            const int position = int(m_groupRows.at(g).indexOf(i));
            if (position >= 0)
                return index(position, Budget, index(g, 0));
        }
    }
    return {};
}

// Top-level rows carry kTopLevel. A child carries its parent's row + 1, so a task under category 0
// gets 1 and never collides with kTopLevel.
QModelIndex BudgetModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kTopLevel);
    return createIndex(row, column, quintptr(parent.row() + 1));
}

// Ungrouped rows also carry kTopLevel, so they get an invalid parent. A task row recovers its
// category row from internalId - 1.
QModelIndex BudgetModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

// Only column 0 of a category row has children, and only while grouped; task rows are always
// leaves.
int BudgetModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_grouped ? m_groupIds.size() : m_rows.size());
    if (m_grouped && parent.internalId() == kTopLevel && parent.column() == 0)
        return int(m_groupRows.at(parent.row()).size());
    return 0;
}

int BudgetModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// When grouped, internalId - 1 selects the category bucket and the row number selects the position
// in m_rows within it.
int BudgetModel::rowOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    if (!m_grouped)
        return index.row();
    if (index.internalId() == kTopLevel)
        return -1;
    return m_groupRows.at(int(index.internalId() - 1)).at(index.row());
}

QVariant BudgetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = rowOf(index);
    if (row >= 0)
        return taskData(m_rows.at(row), index.column(), role);
    // A category row: its name (empty for a category ITEM does not hold).
    if (index.column() != Name)
        return {};
    // Category rows exist only while grouped, so index.row() is a valid position in m_groupIds.
    if (role == Qt::DisplayRole)
        return u"预算类别 : "_s + m_categories.value(m_groupIds.at(index.row()));
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant BudgetModel::taskData(const BudgetRow& row, int column, int role) const
{
    const bool amount = column != Name && column != RuleColumn;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::EditRole:
        // The editor gets the plain toText form rather than the formatted display text, so
        // Money::parse in setData can read it back.
        return column == Budget ? QVariant(row.budget.toText()) : QVariant(cellText(row, column));
    case Qt::ForegroundRole:
        // An amount still at 0 stands out in red until it is set.
        if (column == Budget)
            return QColor(row.budget.isZero() ? Qt::red : Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        return amount ? int(Qt::AlignRight | Qt::AlignVCenter)
                      : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return column == Name ? QVariant(row.name) : QVariant();
    default:
        return {};
    }
}

QString BudgetModel::cellText(const BudgetRow& row, int column) const
{
    switch (column) {
    case Name:
        return row.name;
    case Budget:
        return YuanText(row.budget);
    case RuleColumn:
        return BudgetRules::RuleText(ruleOf(row.id), m_count);
    case Paid:
        return YuanText(m_payments.value(row.id).paid);
    case Open:
        return YuanText(m_payments.value(row.id).open);
    default:
        return {};
    }
}

QVariant BudgetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The amounts' captions stand over them, at the right.
    if (role == Qt::TextAlignmentRole && section != Name && section != RuleColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return u"预算项目"_s;
    case Budget:
        return u"预算金额"_s;
    case RuleColumn:
        return u"计算方式"_s;
    case Paid:
        return u"已付"_s;
    case Open:
        return u"未付"_s;
    default:
        return {};
    }
}

Qt::ItemFlags BudgetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int row = rowOf(index);
    // Only the amount cell of a task row without a rule is editable. Category rows, where rowOf
    // returns -1, never are.
    if (row >= 0 && index.column() == Budget && !m_rules.contains(m_rows.at(row).id))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool BudgetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Cleared first so that lastWriteFailed reflects only this call. An unparsable value or a
    // refused cell returns false with the flag still false, which lets a caller tell those cases
    // apart from a refusing writer.
    m_lastWriteFailed = false;
    const int row = rowOf(index);
    if (role != Qt::EditRole || row < 0 || index.column() != Budget ||
        m_rules.contains(m_rows.at(row).id))
        return false;
    const std::optional<Money> amount = Money::parse(value.toString());
    if (!amount)
        return false; // not an amount: the old value stays
    BudgetRow& task = m_rows[row];
    // An unchanged amount succeeds without calling the writer or emitting anything.
    if (*amount == task.budget)
        return true;
    // The writer stores the amount first. Without a writer the flag stays false and the amount is
    // only held in the model.
    m_lastWriteFailed = m_writer && !RunGuarded([&] { m_writer(task.id, *amount); });
    if (m_lastWriteFailed)
        return false;
    task.budget = *amount;
    emit dataChanged(index.siblingAtColumn(Name), index);
    emit budgetEdited(task.id, *amount);
    return true;
}
