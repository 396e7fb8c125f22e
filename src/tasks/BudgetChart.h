#pragma once

#include "BudgetStore.h"

#include <QChartView>

class BudgetModel;
class QBarSet;

// Budget and actual spending per category, as two bars side by side, so the couple compares
// their categories at a glance. It follows its model: every edited amount redraws it.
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

private:
    void rebuild();

    BudgetModel* m_model;
    QList<CategorySums> m_sums;
};
