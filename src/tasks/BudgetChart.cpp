/*
 * Draws budget and spending per category as horizontal bars, rebuilt from scratch whenever the
 * model resets or changes. Sums groups the model rows by item id in a QMap, so categories come out
 * in ascending id. rebuild turns those sums, plus two extra rows when gifts are set, into bar sets
 * and two axes.
 */
#include "tasks/BudgetChart.h"

#include "tasks/BudgetModel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QMap>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Bars are drawn in yuan; the sums themselves stay exact.
double yuan(Money amount)
{
    // Money holds a scaled integer. Dividing by kScale gives yuan as a double, used only for
    // drawing.
    return double(amount.raw()) / double(Money::kScale);
}
} // namespace

QList<BudgetChart::CategorySums> BudgetChart::Sums(const BudgetModel& model)
{
    // QMap keeps its keys sorted, so values() comes out in ascending ITEM_ID. Each row of a
    // category rewrites the same name.
    QMap<qint64, CategorySums> byCategory;
    for (const BudgetRow& row : model.rows()) {
        CategorySums& sums = byCategory[row.itemId];
        sums.category = model.categoryName(row.itemId);
        sums.budget += row.budget;
        sums.fact += row.fact;
    }
    return byCategory.values();
}

BudgetChart::BudgetChart(BudgetModel* model, QWidget* parent) : QChartView(parent), m_model(model)
{
    setObjectName(u"ChartBudget"_s);
    setAccessibleName(u"各类别预算与实际花费"_s);
    setRenderHint(QPainter::Antialiasing);
    setMinimumWidth(320);
    auto* chart = new QChart;
    chart->setTitle(u"各类别预算与实际花费"_s);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    setChart(chart);
    // Both a reset and any data change redraw, so an edited amount shows at once.
    connect(m_model, &QAbstractItemModel::modelReset, this, &BudgetChart::rebuild);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &BudgetChart::rebuild);
    rebuild();
}

void BudgetChart::setGifts(std::optional<Money> gifts)
{
    m_gifts = gifts;
    rebuild();
}

QStringList BudgetChart::shownCategories() const
{
    // Bars run bottom up, so the axis categories are reversed to read top to bottom. With no axis
    // the list is empty.
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart()->axes(Qt::Vertical).value(0));
    QStringList shown = axis ? axis->categories() : QStringList();
    std::reverse(shown.begin(), shown.end());
    return shown;
}

void BudgetChart::rebuild()
{
    m_sums = Sums(*m_model);
    QChart* chart = this->chart();
    // Old series and axes are dropped first so that repeated rebuilds do not stack.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);

    auto* budget = new QBarSet(u"预算"_s);
    auto* fact = new QBarSet(u"实际花费"_s);
    budget->setColor(QColor(0xD9, 0x4F, 0x44));
    fact->setColor(QColor(0x4A, 0x7F, 0xC1));
    auto* gifts = new QBarSet(u"收到红包"_s);
    gifts->setColor(QColor(0xE0, 0xA8, 0x2E));
    QStringList categories;
    // Both bounds start at 0, so the axis always includes zero. A negative sum extends it to the
    // left.
    double highest = 0;
    double lowest = 0;
    const auto addRow = [&](const QString& name, Money budgetSum, Money factSum, Money giftSum) {
        categories.append(name);
        budget->append(yuan(budgetSum));
        fact->append(yuan(factSum));
        gifts->append(yuan(giftSum));
        for (Money amount : {budgetSum, factSum, giftSum}) {
            highest = qMax(highest, yuan(amount));
            lowest = qMin(lowest, yuan(amount));
        }
    };
    if (m_gifts) {
        const Money spent = m_model->factTotal();
        // These two rows are appended first, so they sit at the bottom. With spending 5000 and
        // gifts 8000 the first bar is -3000, which lowest picks up.
        addRow(u"扣除红包后"_s, Money(), spent - *m_gifts, Money());
        addRow(u"合计"_s, m_model->total(), spent, *m_gifts);
    }
    // Horizontal bars run from the bottom up: the last category first, so the first is on top.
    for (auto it = m_sums.crbegin(); it != m_sums.crend(); ++it) {
        const CategorySums& sums = *it;
        addRow(sums.category.isEmpty() ? u"（无类别）"_s : sums.category, sums.budget, sums.fact,
               Money());
    }
    auto* series = new QHorizontalBarSeries;
    series->append(budget);
    series->append(fact);
    if (m_gifts)
        series->append(gifts);
    else
        delete gifts;
    chart->addSeries(series);

    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    chart->addAxis(categoryAxis, Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    auto* amountAxis = new QValueAxis;
    amountAxis->setLabelFormat(u"%.0f"_s);
    // The range gets ten percent of room at each end. With nothing positive the top is 1, so the
    // range never has zero width.
    amountAxis->setRange(lowest * 1.1, highest > 0 ? highest * 1.1 : 1);
    amountAxis->applyNiceNumbers();
    chart->addAxis(amountAxis, Qt::AlignBottom);
    series->attachAxis(amountAxis);
}
