#pragma once

#include <QWidget>

class BudgetGrid;
class BudgetModel;
class PreparerCheckList;
class QCheckBox;
class QListWidget;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QStandardItemModel;
class QTableView;
class TFormGuide;

// The five pages of the wizard. Each is created once by the host and prepared (Prepare) every
// time it is about to be shown; each reaches the connection, the plan and the help window
// through the host.

// Page 0: the introduction.
class TFormGuideHint : public QWidget
{
    Q_OBJECT

public:
    explicit TFormGuideHint(TFormGuide& host, QWidget* parent = nullptr);
    void Prepare();

private:
    TFormGuide& m_host;
};

// Page 1: the wedding style and with it the tasks ("第一步：确定婚礼事项").
class TFormGuideSelectTask : public QWidget
{
    Q_OBJECT

public:
    explicit TFormGuideSelectTask(TFormGuide& host, QWidget* parent = nullptr);
    void Prepare();
    // Shows the chosen style: its button active, the list refilled with its entries.
    void ShowStyle();

    QListWidget* list() const { return ListTasks; }

public slots:
    void StyleClick(int style); // "简洁婚礼", "时尚婚礼", "豪华婚礼"
    void ButtonCustomClick();   // "自定义(&D)..."
    void ButtonDefaultClick();  // "默认(&S)"

private:
    TFormGuide& m_host;
    QPushButton* m_styleButtons[3];
    QListWidget* ListTasks;
};

// Page 2: the budget of the budget items ("第二步：制定婚礼预算"); the amounts are held back.
class TFormGuideBudget : public QWidget
{
    Q_OBJECT

public:
    explicit TFormGuideBudget(TFormGuide& host, QWidget* parent = nullptr);
    void Prepare();
    // Writes what the open amount editor holds into the plan.
    void PostPendingEdit();

    BudgetGrid* grid() const { return GridBudget; }

public slots:
    void ButtonRuleClick(); // "计算方式…": the rule of the line under the cursor

private:
    TFormGuide& m_host;
    BudgetModel* m_model;
    BudgetGrid* GridBudget;
};

// Page 3: the preparers ("第三步：确定婚礼筹备人员"); changes are written at once.
class TFormGuidePerson : public QWidget
{
    Q_OBJECT

public:
    explicit TFormGuidePerson(TFormGuide& host, QWidget* parent = nullptr);
    void Prepare();

    QTableView* grid() const { return GridPerson; }

public slots:
    void ButtonAddClick();    // "新增(&A)"
    void ButtonModifyClick(); // "修改(&M)" and "编辑"
    void ButtonDeleteClick(); // "删除(&D)" and "删除"

private:
    void refresh();
    qint64 currentId() const;

    TFormGuide& m_host;
    QSqlQueryModel* m_model;
    QTableView* GridPerson;
    QMenu* MenuPerson;
};

// Page 4: who carries which task ("第四步：筹备人员分工"); the assignments are held back.
class TFormGuideDispatch : public QWidget
{
    Q_OBJECT

public:
    explicit TFormGuideDispatch(TFormGuide& host, QWidget* parent = nullptr);
    void Prepare();

    QTableView* grid() const { return GridTasks; }
    PreparerCheckList* checkList() const { return CheckListPerson; }

private:
    void fillTasks();
    qint64 currentTaskId() const;
    // Marks the preparers of the current task.
    void TaskScroll();
    void PreparerToggle(int row, bool checked);

    TFormGuide& m_host;
    QStandardItemModel* m_tasks;
    QTableView* GridTasks;
    PreparerCheckList* CheckListPerson;
};
