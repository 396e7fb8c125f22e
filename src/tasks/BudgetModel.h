#pragma once

#include "tasks/BudgetRules.h"
#include "tasks/BudgetStore.h"
#include "tasks/Payments.h"

#include <QAbstractItemModel>

#include <functional>

// The budget items of a budget grid: a name and an editable amount per task, how a rule line's
// amount is worked out and, where payments are shown, what is paid and still open; optionally
// grouped under their categories (categories in ascending ITEM_ID, tasks in the order given).
// The rows live in the model; a writer, when set, stores each edited amount or rule first (the
// budget window writes at once), and without one the edits are only held here (the wizard
// writes them later). A line with a rule takes its amount from the rule, not from typing.
class BudgetModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        Budget,
        RuleColumn,
        Paid,
        Open,
        ColumnCount
    };
    // Stores an edited amount; raises SqlError to refuse it (the old amount stays).
    using Writer = std::function<void(qint64 taskId, Money budget)>;
    // Stores a rule; raises SqlError to refuse it.
    using RuleWriter = std::function<void(const BudgetRules::Rule& rule)>;

    explicit BudgetModel(QObject* parent = nullptr);

    void setRows(const QList<BudgetRow>& rows);
    void setCategories(const QHash<qint64, QString>& names);
    void setGrouped(bool grouped);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    void setRuleWriter(RuleWriter writer) { m_ruleWriter = std::move(writer); }
    // The rules of rule lines and what they count; the amounts of those lines follow at once.
    void setRules(const QHash<qint64, BudgetRules::Rule>& rules,
                  const BudgetRules::Headcount& count);
    void setPayments(const QHash<qint64, Payments::Totals>& totals);
    void setShowsPayments(bool shows) { m_showsPayments = shows; }
    bool showsPayments() const { return m_showsPayments; }
    // The rule of a task (fixed when it has none).
    BudgetRules::Rule ruleOf(qint64 taskId) const;
    const BudgetRules::Headcount& headcount() const { return m_count; }
    // Gives a task a rule (fixed takes it away); false when the writer refused it.
    bool setRule(const BudgetRules::Rule& rule);

    const QList<BudgetRow>& rows() const { return m_rows; }
    bool isGrouped() const { return m_grouped; }
    QString categoryName(qint64 itemId) const { return m_categories.value(itemId); }
    Money total() const;
    Money factTotal() const;
    Payments::Totals paymentTotals() const;
    // The index of a task's amount cell, invalid when the task is not shown.
    QModelIndex amountIndex(qint64 taskId) const;
    // Whether the writer refused the last amount given to the model.
    bool lastWriteFailed() const { return m_lastWriteFailed; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The user changed an amount (it is stored when a writer is set).
    void budgetEdited(qint64 taskId, Money budget);
    // The user gave a task a rule (it is stored when a rule writer is set).
    void ruleEdited(const BudgetRules::Rule& rule);

private:
    void regroup();
    void applyRules();
    // The position in m_rows of the task an index stands for; -1 for a category row.
    int rowOf(const QModelIndex& index) const;
    QVariant taskData(const BudgetRow& row, int column, int role) const;
    QString cellText(const BudgetRow& row, int column) const;

    QList<BudgetRow> m_rows;
    QHash<qint64, QString> m_categories;
    bool m_grouped = false;
    Writer m_writer;
    RuleWriter m_ruleWriter;
    QHash<qint64, BudgetRules::Rule> m_rules;
    BudgetRules::Headcount m_count;
    QHash<qint64, Payments::Totals> m_payments;
    bool m_showsPayments = false;
    bool m_lastWriteFailed = false;
    // Grouped: the categories shown and, per category, positions in m_rows.
    QList<qint64> m_groupIds;
    QList<QList<int>> m_groupRows;
};
