#pragma once

#include "tasks/BudgetStore.h"

#include <QChartView>

#include <optional>

class BudgetModel;
class QBarSet;

// Budget and actual spending per category, as two bars side by side, so the couple compares
// their categories at a glance. It follows its model: every edited amount redraws it. With the
// red envelopes set, two rows under the categories set them against the spending: "合计" (all
// budgets, all spending and the envelopes) and "扣除红包后" (the spending less the envelopes).
class BudgetChart : public QChartView
{
    Q_OBJECT

public:
    // The sums of one category.
    struct CategorySums
    {
        QString category;
        Money budget;
        Money fact;
    };
    // Per category in ascending ITEM_ID (a missing category under an empty name).
    static QList<CategorySums> Sums(const BudgetModel& model);

    explicit BudgetChart(BudgetModel* model, QWidget* parent = nullptr);

    const QList<CategorySums>& shownSums() const { return m_sums; }
    // The red envelopes received; nothing hides the rows that show them.
    void setGifts(std::optional<Money> gifts);
    // The category texts shown, top to bottom.
    QStringList shownCategories() const;

private:
    void rebuild();

    BudgetModel* m_model;
    QList<CategorySums> m_sums;
    std::optional<Money> m_gifts;
};
