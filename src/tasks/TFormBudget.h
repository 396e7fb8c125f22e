#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include "store/Money.h"

class BudgetChart;
class BudgetGrid;
class BudgetModel;
class QLabel;
class QPushButton;
class TFormPayments;

// "制定婚礼预算": the budget items grouped by category with their amounts (written at once) or
// the rules that work them out from the guest list, what is paid and open per line and in
// total, the red envelopes against the spending, a chart of budget and spending per category,
// the printed budget sheet and payment plan and the link to other couples' budgets. Created
// once and kept; Prepare runs before every showing.
class TFormBudget : public QDialog
{
    Q_OBJECT

public:
    explicit TFormBudget(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFormBudget() override;

    void Prepare();

    BudgetGrid* grid() const { return m_grid; }
    BudgetChart* chart() const { return m_chart; }
    bool isChanged() const { return m_changed; }
    QString paymentTotalsText() const;
    QString giftsText() const;
    // The payments window of the current line, created on first use.
    TFormPayments* paymentsWindow();

signals:
    // The window closed after an amount changed: the task list is due for a reload.
    void tasksChanged();

public slots:
    void ButtonPrintClick();       // "打印"
    void ButtonRuleClick();        // "计算方式…"
    void ButtonPaymentsClick();    // "付款…"
    void ButtonPaymentPlanClick(); // "付款计划"
    void LinkOthersBudgetsClick(); // "看看别人的结婚预算"
    void ButtonCloseClick();       // "关闭"

protected:
    void done(int result) override;

private:
    QWidget* buildBottomBar();
    void reloadRows();
    QWidget* buildLineBar();
    // Reads the lines, rules, payments and envelopes again (amounts of rule lines first).
    void reload();
    void updateSummary();
    // The budget line under the cursor: its position in the model's rows, -1 for none.
    int currentLine() const;

    QSqlDatabase m_db;
    BudgetModel* m_model;
    BudgetGrid* m_grid;
    BudgetChart* m_chart;
    QLabel* m_paymentTotals = nullptr;
    QLabel* m_gifts = nullptr;
    TFormPayments* m_payments = nullptr;
    Money m_giftTotal;
    bool m_changed = false;
};
