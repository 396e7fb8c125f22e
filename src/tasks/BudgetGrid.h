#pragma once

#include "tasks/BudgetModel.h"

#include <QWidget>

class QLabel;
class QTreeView;

// A budget grid: "预算项目" and the editable "预算金额" (red while an amount is 0), optionally
// grouped by category, with the footer total "总计： ￥,0.00" ("￥-" and no word for a negative
// total). It works over a BudgetModel, so the same grid serves the budget window (amounts
// written at once) and a page that holds its amounts back.
class BudgetGrid : public QWidget
{
    Q_OBJECT

public:
    explicit BudgetGrid(BudgetModel* model, QWidget* parent = nullptr);

    // The footer's text for a total.
    static QString TotalText(Money total);

    BudgetModel* model() const { return m_model; }
    QTreeView* view() const { return m_view; }
    QString footerText() const;

    // Opens every category and puts the cursor on the first task.
    void expandAndGoFirst();
    // Writes what the open amount editor holds; false when the amount could not be stored.
    bool postPendingEdit();

private:
    void updateFooter();
    void fitColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;

    BudgetModel* m_model;
    QTreeView* m_view;
    QLabel* m_footer;
};
