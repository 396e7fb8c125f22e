/*
 * Builds wizard pages 2 to 4 on top of the host TFormGuide. The budget page and the dispatch page
 * edit only the host's plan: model signals and checkbox toggles write budgets, rules and
 * assignments into it. The person page writes to the database through the person dialogs and
 * AssignmentService, then reloads the plan's preparers. Each Prepare first calls the host's
 * PrepareCheckBox, then loads the page's data and posts help lines to the host's help window. The
 * dispatch page therefore sees the preparers added on page 3.
 */
#include "wizard/GuidePages.h"

#include "store/Collation.h"
#include "tasks/Assignments.h"
#include "tasks/BudgetGrid.h"
#include "tasks/BudgetRuleDialog.h"
#include "tasks/PreparerCheckList.h"
#include "tasks/TFormPersonEdit.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"
#include "widgets/NamedLabel.h"
#include "wizard/TFormGuide.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The role under which each task row's name item carries the task's id.
constexpr int kTaskIdRole = Qt::UserRole + 1;

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    // The accessible name is the caption without its mnemonic marker: "新增(&A)" is named "新增(A)".
    auto* button = NamedButton(text, QString(text).remove(u'&'), parent);
    button->setObjectName(name);
    // With autoDefault off, a focused page button does not become the wizard dialog's default for
    // the Enter key.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Page 2 --------------------------------------------------------------------------------------

TFormGuideBudget::TFormGuideBudget(TFormGuide& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_model(new BudgetModel(this))
{
    setObjectName(u"FormGuideBudget"_s);
    // No writer: the amounts stay in the plan until "完成(&F)".
    connect(m_model, &BudgetModel::budgetEdited, this,
            [this](qint64 taskId, Money budget) { m_host.plan().setBudget(taskId, budget); });
    connect(m_model, &BudgetModel::ruleEdited, this,
            [this](const BudgetRules::Rule& rule) { m_host.plan().setRule(rule); });
    GridBudget = new BudgetGrid(m_model, this);
    GridBudget->setObjectName(u"GridBudget"_s);
    auto* rule = button(u"计算方式…"_s, u"ButtonRule"_s, this);
    rule->setAccessibleName(u"计算方式"_s);
    connect(rule, &QPushButton::clicked, this, &TFormGuideBudget::ButtonRuleClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rule);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 0);
    column->addWidget(GridBudget, 1);
    column->addLayout(buttons);
}

void TFormGuideBudget::ButtonRuleClick()
{
    // The open edit is committed first, so the rule dialog sees the amount just typed.
    GridBudget->postPendingEdit();
    const QModelIndex amount =
        GridBudget->view()->currentIndex().siblingAtColumn(BudgetModel::Budget);
    // Finds the row whose amount cell is in the current index's row. When nothing is current, no
    // row matches and nothing opens.
    for (const BudgetRow& row : m_model->rows()) {
        if (!amount.isValid() || m_model->amountIndex(row.id) != amount)
            continue;
        BudgetRuleDialog dialog(row.name, m_model->ruleOf(row.id), m_model->headcount(), this);
        if (dialog.exec() == QDialog::Accepted) {
            // An accepted dialog may still return no rule; in that case the model is left
            // unchanged.
            if (const auto chosen = dialog.rule())
                m_model->setRule(*chosen);
        }
        return;
    }
}

void TFormGuideBudget::Prepare()
{
    m_host.PrepareCheckBox();
    // Rows and rules come from the plan on every visit, so edits made on page 1 show up here.
    m_model->setRows(m_host.plan().budgetRows());
    m_model->setRules(m_host.plan().budgetRules(), m_host.plan().headcount());
    GridBudget->expandAndGoFirst();
    m_host.ShowHelp({u"1.请在左边表格中 \"预算金额\"  列中填写您的预算金额"_s,
                     u"2.填写完成后，点击 \"下一步\" 继续后面的操作"_s, u"温馨提示："_s,
                     u"如果需要改变预算项目，可点击 \"上一步\" 进入上一步骤中就可修改"_s});
}

void TFormGuideBudget::PostPendingEdit()
{
    GridBudget->postPendingEdit();
}

// Page 3 --------------------------------------------------------------------------------------

TFormGuidePerson::TFormGuidePerson(TFormGuide& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_model(new QSqlQueryModel(this))
{
    setObjectName(u"FormGuidePerson"_s);
    GridPerson = new QTableView(this);
    GridPerson->setObjectName(u"GridPerson"_s);
    GridPerson->setAccessibleName(u"筹备人员"_s);
    GridPerson->setModel(m_model);
    GridPerson->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPerson->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPerson->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPerson->horizontalHeader()->setStretchLastSection(true);
    GridPerson->verticalHeader()->hide();
    GridPerson->verticalHeader()->setDefaultSectionSize(22);
    GridPerson->setContextMenuPolicy(Qt::CustomContextMenu);

    MenuPerson = new QMenu(this);
    MenuPerson->setObjectName(u"MenuPerson"_s);
    MenuPerson->addAction(u"编辑"_s, this, &TFormGuidePerson::ButtonModifyClick);
    MenuPerson->addAction(u"删除"_s, this, &TFormGuidePerson::ButtonDeleteClick);
    // A left click on a cell and the grid's context menu open the same menu.
    connect(GridPerson, &QTableView::clicked, this, [this] { MenuPerson->popup(QCursor::pos()); });
    connect(GridPerson, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        MenuPerson->popup(GridPerson->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto add = [&](const QString& text, const QString& name,
                         void (TFormGuidePerson::*slot)()) {
        auto* b = button(text, name, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add(u"新增(&A)"_s, u"ButtonAdd"_s, &TFormGuidePerson::ButtonAddClick);
    add(u"修改(&M)"_s, u"ButtonModify"_s, &TFormGuidePerson::ButtonModifyClick);
    add(u"删除(&D)"_s, u"ButtonDelete"_s, &TFormGuidePerson::ButtonDeleteClick);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 0);
    column->addWidget(GridPerson, 1);
    column->addLayout(buttons);
}

void TFormGuidePerson::Prepare()
{
    m_host.PrepareCheckBox();
    refresh();
    m_host.ShowHelp({u"1.点击 \"新增\" 按钮新加一个筹备人员资料"_s,
                     u"2.点击 \"修改\" 按钮修改某个筹备人员资料"_s,
                     u"3.点击 \"删除\" 按钮删除某个筹备人员资料"_s});
}

void TFormGuidePerson::refresh()
{
    // Sorted by pinyin, with the id breaking ties between equal names so the order is stable.
    const QString sql = u"SELECT ID, NAME, MOBILE, EMAIL FROM PERSON ORDER BY NAME COLLATE "_s +
                        QString::fromUtf16(kPinyinCollation) + u", ID"_s;
    m_model->setQuery(sql, m_host.database());
    if (m_model->lastError().isValid()) {
        ShowWarning(m_model->lastError().text());
        return;
    }
    const QString headers[] = {u"ID"_s, u"姓名"_s, u"手机号"_s, u"Email"_s};
    for (int column = 0; column < 4; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, headers[column]);
    // The id stays in column 0 for currentId but is hidden.
    GridPerson->hideColumn(0);
    // An existing current row is kept across refreshes; otherwise the first name cell becomes
    // current.
    if (m_model->rowCount() > 0 && !GridPerson->currentIndex().isValid())
        GridPerson->setCurrentIndex(m_model->index(0, 1));
    // The plan's preparer list is reloaded so page 4 shows the preparers as they now are.
    RunGuarded([this] { m_host.plan().ReloadPreparers(m_host.database()); });
}

qint64 TFormGuidePerson::currentId() const
{
    const QModelIndex current = GridPerson->currentIndex();
    // 0 stands for "no preparer selected", which both the modify and delete slots test.
    if (!current.isValid())
        return 0;
    return m_model->data(m_model->index(current.row(), 0)).toLongLong();
}

void TFormGuidePerson::ButtonAddClick()
{
    // The dialog is a child of the host, so it is created once and reused; Prepare resets it
    // before each exec.
    auto* dialog = m_host.findChild<TFormPersonAdd*>();
    if (!dialog)
        dialog = new TFormPersonAdd(m_host.database(), &m_host);
    dialog->Prepare();
    dialog->exec();
    // The grid is refreshed whatever the dialog's outcome.
    refresh();
}

void TFormGuidePerson::ButtonModifyClick()
{
    const qint64 id = currentId();
    if (id == 0) {
        ShowInfo(u"没有可修改的数据"_s);
        return;
    }
    auto* dialog = m_host.findChild<TFormPersonModify*>();
    if (!dialog)
        dialog = new TFormPersonModify(m_host.database(), &m_host);
    Preparer preparer;
    // If RunGuarded reports that the read failed, no dialog is shown.
    if (!RunGuarded([&] { preparer = Assignments::ReadPreparer(m_host.database(), id); }))
        return;
    dialog->Prepare(preparer);
    dialog->exec();
    refresh();
}

void TFormGuidePerson::ButtonDeleteClick()
{
    const qint64 id = currentId();
    if (m_model->rowCount() == 0 || id == 0) {
        ShowInfo(u"没有可删除的数据"_s);
        return;
    }
    if (!AskYesNo(u"Velamo"_s, u"是否真的要删除?"_s))
        return;
    // His assignments go with him, so a preparer added later under his id inherits nothing.
    RunGuarded([&] { AssignmentService(m_host.database()).DeletePreparer(id); });
    refresh();
}

// Page 4 --------------------------------------------------------------------------------------

TFormGuideDispatch::TFormGuideDispatch(TFormGuide& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_tasks(new QStandardItemModel(this))
{
    setObjectName(u"FormGuideDispatch"_s);
    m_tasks->setHorizontalHeaderLabels({u"事项名"_s, u"办事人员"_s});
    GridTasks = new QTableView(this);
    GridTasks->setObjectName(u"GridTasks"_s);
    GridTasks->setAccessibleName(u"所有事项"_s);
    GridTasks->setModel(m_tasks);
    GridTasks->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    GridTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTasks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridTasks->verticalHeader()->hide();
    GridTasks->verticalHeader()->setDefaultSectionSize(22);
    connect(GridTasks->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFormGuideDispatch::TaskScroll);

    CheckListPerson = new PreparerCheckList(this);
    CheckListPerson->setObjectName(u"CheckListPerson"_s);
    CheckListPerson->setAccessibleName(u"请选择办事人员"_s);
    CheckListPerson->setFixedWidth(130);
    connect(CheckListPerson, &PreparerCheckList::toggleRequested, this,
            &TFormGuideDispatch::PreparerToggle);

    auto* left = new QVBoxLayout;
    left->addWidget(NamedLabel(u"所有事项"_s, this));
    left->addWidget(GridTasks, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(NamedLabel(u" 请选择办事人员"_s, this));
    right->addWidget(CheckListPerson, 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 0);
    row->addLayout(left, 1);
    row->addLayout(right);
}

void TFormGuideDispatch::Prepare()
{
    m_host.PrepareCheckBox();
    // The plan is reloaded and then its assignments, in this order, before the check list reads
    // the preparers from the database.
    RunGuarded([this] {
        // Assignments made on an earlier visit stay held; the preparers are read again, and
        // the tasks, which "高级..." may have changed since.
        m_host.plan().Reload(m_host.database());
        m_host.plan().LoadAssignments(m_host.database());
        CheckListPerson->Load(m_host.database());
    });
    // Runs outside the guard, so the task grid is refilled even when loading failed.
    fillTasks();
    m_host.ShowHelp(
        {u"1.点击某个事项，在右边框中选择办理此事项的人员，一个事项可以同时选多个人来办理"_s,
         u"2.如果在右边框中没有看到筹备人员，可点击 \"上一步\" 进入上一步骤可设置有哪些筹备人员"_s});
}

void TFormGuideDispatch::fillTasks()
{
    m_tasks->removeRows(0, m_tasks->rowCount());
    QFont bold = font();
    bold.setBold(true);
    for (const WizardPlan::Task& task : m_host.plan().tasks()) {
        auto* name = new QStandardItem(task.name);
        name->setData(task.id, kTaskIdRole);
        auto* persons = new QStandardItem(task.persons);
        persons->setFont(bold);
        m_tasks->appendRow({name, persons});
    }
    // Making row 0 current fires currentRowChanged, and through it TaskScroll.
    if (m_tasks->rowCount() > 0)
        GridTasks->setCurrentIndex(m_tasks->index(0, 0));
    // The explicit call covers an empty task table, where no row change fires and the checks must
    // still be cleared.
    TaskScroll();
}

qint64 TFormGuideDispatch::currentTaskId() const
{
    const QModelIndex current = GridTasks->currentIndex();
    // Returns 0 when no task is current.
    return current.isValid() ? m_tasks->item(current.row(), 0)->data(kTaskIdRole).toLongLong() : 0;
}

void TFormGuideDispatch::TaskScroll()
{
    // Without tasks or preparers there is nothing to mark, so every box is cleared.
    if (m_tasks->rowCount() == 0 || CheckListPerson->count() == 0) {
        CheckListPerson->uncheckAll();
        return;
    }
    // Checks exactly the preparers the plan holds for the current task.
    CheckListPerson->setCheckedIds(m_host.plan().preparersOf(currentTaskId()));
}

void TFormGuideDispatch::PreparerToggle(int row, bool checked)
{
    if (m_tasks->rowCount() == 0 || !GridTasks->currentIndex().isValid()) {
        ShowInfo(u"请在左边选择事项"_s);
        return; // the box keeps its state
    }
    const qint64 taskId = currentTaskId();
    // Unchecking removes every assignment of the pair, also one made twice.
    m_host.plan().setAssigned(taskId, CheckListPerson->idAt(row), checked);
    CheckListPerson->setChecked(row, checked);
    // The persons text of the matching task in the plan becomes the new text of the current row's
    // second column.
    const int current = GridTasks->currentIndex().row();
    for (const WizardPlan::Task& task : m_host.plan().tasks()) {
        if (task.id == taskId)
            m_tasks->item(current, 1)->setText(task.persons);
    }
}
