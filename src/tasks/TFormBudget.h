#pragma once

#include <QDialog>
#include <QSqlDatabase>

class BudgetChart;
class BudgetGrid;
class BudgetModel;
class QPushButton;

// "制定婚礼预算": the budget items grouped by category with their amounts (written at once),
// the total, a chart of budget and spending per category, the printed budget sheet and the
// link to other couples' budgets. Created once and kept; Prepare runs before every showing.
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

signals:
    // The window closed after an amount changed: the task list is due for a reload.
    void tasksChanged();

public slots:
    void ButtonPrintClick();       // "打印"
    void LinkOthersBudgetsClick(); // "看看别人的结婚预算"
    void ButtonCloseClick();       // "关闭"

protected:
    void done(int result) override;

private:
    QWidget* buildBottomBar();
    void reloadRows();

    QSqlDatabase m_db;
    BudgetModel* m_model;
    BudgetGrid* m_grid;
    BudgetChart* m_chart;
    bool m_changed = false;
};
