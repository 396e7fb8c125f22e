/*
 * Builds the task panel around one TaskModel and one TaskGrid, with a header row for the compact
 * layout, status filter buttons, a totals row, links, a countdown and a line of payments due.
 * Callers outside drive it: ReloadTasks reapplies budget rules, re-reads the model and refreshes
 * totals and payments while keeping the cursor on the same task, and ShowTask builds on
 * ReloadTasks. The filter buttons and the delete link act through setStatusFilter and
 * onDeleteClicked, which wrap their work in RunGuarded. Grid signals leave as the pane's own
 * signals or as portal links.
 */
#include "tasks/TaskPane.h"

#include "net/PortalUrls.h"
#include "store/SqlError.h"
#include "tasks/Assignments.h"
#include "tasks/BudgetRules.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskStore.h"
#include "widgets/ActionGuard.h"
#include "widgets/Delegates.h"
#include "widgets/Dialogs.h"
#include "widgets/Shell.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// m_model is built before m_grid, as the member order in the header requires, because the grid is
// created on the model.
TaskPane::TaskPane(QSqlDatabase db, QWidget* parent)
    : QWidget(parent), m_db(db), m_model(new TaskModel(db, this)), m_grid(new TaskGrid(m_model))
{
    setObjectName(u"PanelTask"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeaderRow());
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildFooter());

    // Every amount written through the model refreshes the totals row.
    connect(m_model, &TaskModel::amountChanged, this, &TaskPane::UpdateTotals);
    connect(m_grid, &TaskGrid::actionClicked, this, &TaskPane::onActionClicked);
    connect(m_grid, &TaskGrid::preparersClicked, this,
            [this](const TaskRow& task) { emit preparersRequested(task.id); });
    // No focused task or an empty URL sends an empty address; otherwise PageAddress turns a path
    // into a portal address.
    connect(m_grid, &TaskGrid::focusedTaskChanged, this, [this](const TaskRow* task) {
        emit focusedUrlChanged(task && !task->url.isEmpty() ? PageAddress(task->url) : QString());
    });
}

QWidget* TaskPane::buildHeaderRow()
{
    m_headerRow = new QWidget(this);
    m_headerRow->setObjectName(u"PanelTaskHeader"_s);
    auto* row = new QHBoxLayout(m_headerRow);
    row->setContentsMargins(6, 4, 6, 4);
    // The stretch factors 223, 69 and 42 split the row's width among the three captions.
    row->addWidget(new QLabel(u"事项名称"_s), 223);
    auto* fact = new QLabel(u"花费"_s);
    fact->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(fact, 69);
    auto* done = new QLabel(u"完成"_s);
    done->setAlignment(Qt::AlignCenter);
    row->addWidget(done, 42);
    return m_headerRow;
}

QPushButton* TaskPane::linkButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("link", true);
    return button;
}

QWidget* TaskPane::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(u"PanelTaskFooter"_s);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(2);

    auto* filters = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so exactly one filter button is checked at a time.
    auto* group = new QButtonGroup(footer);
    const struct
    {
        QString text, name;
        std::optional<int> status;
    } buttons[] = {{u"全部"_s, u"ButtonAll"_s, std::nullopt},
                   {u"已办"_s, u"ButtonDone"_s, 1},
                   {u"未办"_s, u"ButtonOpen"_s, 0}};
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(entry.text, footer);
        button->setObjectName(entry.name);
        button->setCheckable(true);
        // Checked before the toggled connection exists, so building the footer triggers no read;
        // only the all button starts checked, matching the model's empty filter.
        button->setChecked(!entry.status);
        if (!entry.status)
            m_showAll = button;
        group->addButton(button);
        filters->addWidget(button);
        const std::optional<int> status = entry.status;
        // Any way of checking the button (pointer, Space, arrow keys in the group, the
        // accessibility bus's toggle) switches the filter; clicked would miss some of them.
        connect(button, &QPushButton::toggled, this, [this, status](bool checked) {
            // Unchecking emits toggled too; only the newly checked button acts, so one click
            // filters once.
            if (checked)
                setStatusFilter(status);
        });
    }
    filters->addStretch(1);
    QPushButton* add = linkButton(u"添加事项"_s, u"LinkAddTask"_s);
    QPushButton* remove = linkButton(u"删除事项"_s, u"LinkDeleteTask"_s);
    filters->addWidget(add);
    filters->addWidget(remove);
    connect(add, &QPushButton::clicked, this, &TaskPane::addTaskRequested);
    connect(remove, &QPushButton::clicked, this, &TaskPane::onDeleteClicked);
    column->addLayout(filters);

    // Field 0 holds the budget total and field 1 the actual total; UpdateTotals writes them by
    // these positions.
    m_totals = new SummaryRow(footer);
    m_totals->setObjectName(u"PanelTotals"_s);
    m_totals->addField(u"预算总计："_s, u"EditBudgetTotal"_s);
    m_totals->addField(u"实际花费总计："_s, u"EditFactTotal"_s);
    column->addWidget(m_totals);

    auto* bottom = new QHBoxLayout;
    m_countdown = new QLabel(footer);
    m_countdown->setObjectName(u"LabelCountdown"_s);
    // The countdown is short and always read whole; the row gives way elsewhere.
    m_countdown->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_countdown->hide();
    bottom->addWidget(m_countdown);
    bottom->addStretch(1);
    QPushButton* share = linkButton(u"看看别人的结婚预算"_s, u"LinkShareBudget"_s);
    connect(share, &QPushButton::clicked, this,
            [] { OpenPortalLink(PortalUrl(u"/soft/sharebudget.php"_s)); });
    bottom->addWidget(share);
    column->addLayout(bottom);
    // The payments due take a line of their own under the countdown and wrap in a narrow pane,
    // so neither squeezes the other.
    m_paymentsDue = new QLabel(footer);
    m_paymentsDue->setObjectName(u"LabelPaymentsDue"_s);
    m_paymentsDue->setStyleSheet(u"color: #C0392B;"_s);
    m_paymentsDue->setWordWrap(true);
    m_paymentsDue->hide();
    column->addWidget(m_paymentsDue);
    return footer;
}

QString TaskPane::PageAddress(const QString& text)
{
    // Text with a scheme separator is kept as it is; anything else, for example "/soft/x.php",
    // goes through PortalUrl.
    return text.contains(u"://"_s) ? text : PortalUrl(text);
}

void TaskPane::ReloadTasks()
{
    const TaskRow* focused = m_grid->focusedTask();
    // The ID is kept rather than the pointer, because reload replaces the rows the pointer refers
    // to.
    const qint64 focusedId = focused ? focused->id : 0;
    // Budget lines priced per table or per guest take what the guest list makes of them now.
    BudgetRules::Apply(m_db);
    // Runs after BudgetRules::Apply, so the rows read include the budgets it wrote.
    m_model->reload();
    m_grid->refreshCategories();
    UpdateTotals();
    UpdatePaymentsDue();
    // focusTask fails when the task is gone or filtered out; the first row then gets the cursor if
    // no index is current.
    if (focusedId != 0 && m_grid->focusTask(focusedId))
        return;
    if (!m_grid->currentIndex().isValid() && m_grid->model()->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, TaskModel::Name));
}

void TaskPane::ShowTask(qint64 taskId)
{
    // Tries under the current filters first; they are cleared only when the task stays hidden.
    ReloadTasks();
    if (m_grid->focusTask(taskId))
        return;
    m_grid->clearCategoryFilter();
    // Checking the all button emits toggled, which re-reads through setStatusFilter; when it is
    // already checked nothing needs reading again.
    if (!m_showAll->isChecked())
        m_showAll->setChecked(true); // reads the tasks again, every status
    m_grid->focusTask(taskId);
}

void TaskPane::UpdateTotals()
{
    Money budget;
    Money fact;
    // Sums only the rows the grid shows, unlike TaskModel::totalBudget, so a category filter in
    // the grid narrows the totals too.
    for (int row : m_grid->visibleSourceRows()) {
        budget += m_model->task(row).budget;
        fact += m_model->task(row).fact;
    }
    m_totals->setValue(0, budget.toDisplay());
    m_totals->setValue(1, fact.toDisplay());
}

void TaskPane::CloseTasks()
{
    // The grid's pending edit is posted first, while the rows it refers to still exist.
    m_grid->postPendingEdit();
    m_model->close();
}

void TaskPane::UpdateCountdown()
{
    // A date fixed with setToday wins; otherwise today's date is used.
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    const QString text = CountdownText(ReadMarryDate(m_db), today);
    m_countdown->setText(text);
    m_countdown->setVisible(!text.isEmpty());
    // The payments due use the same date, so they refresh along with the countdown.
    UpdatePaymentsDue();
}

QString TaskPane::PaymentsDueText(const QList<Payments::DuePayment>& due)
{
    // The soonest two by name; the rest as a count, so the line stays short.
    constexpr int kNamed = 2;
    QStringList named;
    // Takes at most two: with five payments two are named and " 等5笔" follows, counting all five;
    // with two or fewer no count is added.
    for (const Payments::DuePayment& payment : due.mid(0, kNamed))
        named << Payments::DueText(payment);
    QString text = named.join(u"；"_s);
    if (due.size() > kNamed)
        text += u" 等%1笔"_s.arg(due.size());
    return text;
}

void TaskPane::UpdatePaymentsDue()
{
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    const QString text = PaymentsDueText(Payments::ReadDueSoon(m_db, today));
    m_paymentsDue->setText(text);
    // An empty text hides the label.
    m_paymentsDue->setVisible(!text.isEmpty());
}

void TaskPane::RebuildTaskPersons()
{
    // The grid is paused while the texts are rewritten and always resumed, even on an error.
    m_grid->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { m_grid->setUpdatesEnabled(true); });
    // Persons are rebuilt before ReloadTasks so the reloaded rows show the new texts.
    AssignmentService(m_db).RebuildPersons();
    ReloadTasks();
}

void TaskPane::setCompact(bool compact)
{
    m_grid->setCompact(compact);
    // The separate header row is shown only in compact mode.
    m_headerRow->setVisible(compact);
}

void TaskPane::setActionPictures(const QPixmap& window, const QPixmap& portal)
{
    m_model->setActionPictures(window, portal);
}

void TaskPane::setStatusFilter(std::optional<int> status)
{
    RunGuarded([&] {
        // After each filter change the cursor returns to the first row whenever there is any row.
        m_model->setStatusFilter(status);
        if (m_grid->model()->rowCount() > 0)
            m_grid->setCurrentIndex(m_grid->model()->index(0, TaskModel::Name));
    });
}

void TaskPane::onActionClicked(const TaskRow& task)
{
    // None does nothing, Portal opens the GO text as an address, and every other action is asked
    // of the main window through windowRequested.
    const TaskAction action = ResolveTaskAction(task.go);
    if (action == TaskAction::None)
        return;
    if (action == TaskAction::Portal) {
        OpenPortalLink(PageAddress(task.go));
        return;
    }
    emit windowRequested(action);
}

void TaskPane::onDeleteClicked()
{
    const TaskRow* task = m_grid->focusedTask();
    // Nothing focused or an empty model only informs the user.
    if (m_model->rowCount() == 0 || !task) {
        ShowInfo(u"没有可删除的数据"_s);
        return;
    }
    if (!AskYesNo(u"Velamo"_s, u"是否真的要删除?"_s))
        return;
    // ID and name are copied before deleting, because ReloadTasks replaces the row that task
    // points to.
    const qint64 id = task->id;
    const QString name = task->name;
    RunGuarded([&] {
        DeleteTask(m_db, id, name);
        ReloadTasks();
    });
}
