/*
 * Runs the wedding budget dialog around one BudgetModel that the grid and the chart both display.
 * The model hands budget edits and rule changes back to lambdas that write them to the database,
 * and it reports them through budgetEdited and dataChanged. Prepare and reload refill the model
 * from the database, and updateSummary refreshes the two summary labels. m_changed collects
 * whether any amount changed, whether by edit, by applied rule or by payment. done turns that flag
 * into one tasksChanged emission after the window closes. Buttons that act on a line first flush
 * the grid's pending edit and then locate the line through currentLine.
 */
#include "tasks/TFormBudget.h"

#include "base/DebugLog.h"
#include "net/PortalUrls.h"
#include "report/ReportFormats.h"
#include "tasks/BudgetChart.h"
#include "tasks/BudgetGrid.h"
#include "tasks/BudgetRuleDialog.h"
#include "tasks/BudgetSheetReport.h"
#include "tasks/PaymentPlanReport.h"
#include "tasks/TFormPayments.h"
#include "widgets/ActionGuard.h"
#include "widgets/Banner.h"
#include "widgets/ReportPreview.h"
#include "widgets/Shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormBudget::TFormBudget(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(db), m_model(new BudgetModel(this))
{
    setObjectName(u"FormBudget"_s);
    setWindowTitle(u"制定婚礼预算"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_model->setGrouped(true);
    m_model->setShowsPayments(true);
    // The writer stores each edited budget immediately. Any exception it throws goes back to the
    // model, which can then refuse the edit.
    m_model->setWriter([this](qint64 taskId, Money budget) {
        try {
            BudgetStore::WriteBudget(m_db, taskId, budget);
        } catch (const RowGoneError&) {
            // Another window deleted the task: the grid shows what the database holds, once
            // the editor has let go of the row.
            QMetaObject::invokeMethod(this, &TFormBudget::reloadRows, Qt::QueuedConnection);
            // The exception is rethrown so the model still sees the write fail. The queued reload
            // runs later, from the event loop.
            throw;
        }
    });
    m_model->setRuleWriter(
        [this](const BudgetRules::Rule& rule) { BudgetRules::WriteRule(m_db, rule); });
    connect(m_model, &BudgetModel::budgetEdited, this, [this] { m_changed = true; });
    // Any model change, whether an edited amount, a new rule or a reload, refreshes the payment
    // totals and the gifts label.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TFormBudget::updateSummary);

    m_grid = new BudgetGrid(m_model, this);
    m_chart = new BudgetChart(m_model, this);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(m_grid, 1);
    lines->addWidget(buildLineBar());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 0);
    body->addLayout(lines, 5);
    body->addWidget(m_chart, 4);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        MakeBanner(this, u"制定婚礼预算"_s,
                   u"确定您筹办婚礼的预算，可以帮助您很好的控制花费哦，同时您也可以看到\n"
                   "别人婚礼的花费情况。"_s));
    column->addLayout(body, 1);
    column->addWidget(buildBottomBar());
    // Wider than the grid alone so the chart stands beside it.
    resize(1040, 600);
}

TFormBudget::~TFormBudget()
{
    DebugLog(u"TFormBudget.FormDestroy"_s);
}

// Every button here turns autoDefault off, so pressing Enter while editing in the grid does not
// press one of them.
QWidget* TFormBudget::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"PanelBottom"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto* share = new QPushButton(u"看看别人的结婚预算"_s, bar);
    share->setObjectName(u"LinkOthersBudgets"_s);
    share->setFlat(true);
    share->setCursor(Qt::PointingHandCursor);
    share->setProperty("link", true);
    auto* close = new QPushButton(u"关闭"_s, bar);
    close->setObjectName(u"ButtonClose"_s);
    auto* print = new QPushButton(u"打印"_s, bar);
    print->setObjectName(u"ButtonPrint"_s);
    auto* plan = new QPushButton(u"付款计划"_s, bar);
    plan->setObjectName(u"ButtonPaymentPlan"_s);
    connect(plan, &QPushButton::clicked, this, &TFormBudget::ButtonPaymentPlanClick);
    for (QPushButton* button : {share, plan, close, print}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    connect(share, &QPushButton::clicked, this, &TFormBudget::LinkOthersBudgetsClick);
    connect(close, &QPushButton::clicked, this, &TFormBudget::ButtonCloseClick);
    connect(print, &QPushButton::clicked, this, &TFormBudget::ButtonPrintClick);
    row->addWidget(share);
    row->addStretch(1);
    row->addWidget(plan);
    row->addWidget(close);
    row->addWidget(print);
    return bar;
}

QWidget* TFormBudget::buildLineBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* rule = new QPushButton(u"计算方式…"_s, bar);
    rule->setObjectName(u"ButtonRule"_s);
    auto* payments = new QPushButton(u"付款…"_s, bar);
    payments->setObjectName(u"ButtonPayments"_s);
    for (QPushButton* button : {rule, payments}) {
        // The accessible name drops the ellipsis, so "计算方式…" is spoken as "计算方式".
        button->setAccessibleName(button->text().remove(u'…'));
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    connect(rule, &QPushButton::clicked, this, &TFormBudget::ButtonRuleClick);
    connect(payments, &QPushButton::clicked, this, &TFormBudget::ButtonPaymentsClick);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    m_paymentTotals = new QLabel(bar);
    m_paymentTotals->setObjectName(u"LabelPaymentTotals"_s);
    m_gifts = new QLabel(bar);
    m_gifts->setObjectName(u"LabelGifts"_s);
    for (QLabel* label : {m_paymentTotals, m_gifts}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels->addWidget(label);
    }
    row->addStretch(1);
    row->addLayout(labels);
    return bar;
}

void TFormBudget::Prepare()
{
    // The flag is cleared before reload, because applying rules inside reload can set it again.
    m_changed = false;
    reload();
    m_grid->expandAndGoFirst();
}

void TFormBudget::reload()
{
    // RunGuarded wraps every database read. If one fails, the chart and labels below still update,
    // using the gift total read last time.
    RunGuarded([this] {
        // Rule lines are brought up to the guest list first, so the stored amounts agree too.
        if (BudgetRules::Apply(m_db) > 0)
            m_changed = true;
        m_model->setCategories(BudgetStore::ReadCategories(m_db));
        m_model->setRows(BudgetStore::ReadRows(m_db));
        m_model->setRules(BudgetRules::ReadRules(m_db), BudgetRules::ReadHeadcount(m_db));
        m_model->setPayments(Payments::TotalsByTask(Payments::ReadAll(m_db)));
        m_giftTotal = BudgetStore::ReadGiftTotal(m_db);
    });
    m_chart->setGifts(m_giftTotal);
    updateSummary();
}

void TFormBudget::updateSummary()
{
    m_paymentTotals->setText(BudgetStore::PaymentTotalsText(m_model->paymentTotals()));
    m_gifts->setText(BudgetStore::GiftsText(m_giftTotal, m_model->factTotal()));
}

QString TFormBudget::paymentTotalsText() const
{
    return m_paymentTotals->text();
}

QString TFormBudget::giftsText() const
{
    return m_gifts->text();
}

int TFormBudget::currentLine() const
{
    const QModelIndex current = m_grid->view()->currentIndex();
    // The current cell is moved to the amount column and matched against each row's amount index.
    // If nothing is current, amount is invalid and no row matches, so the result is -1.
    const QModelIndex amount = current.siblingAtColumn(BudgetModel::Budget);
    const auto& rows = m_model->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (amount.isValid() && m_model->amountIndex(rows.at(i).id) == amount)
            return i;
    }
    return -1;
}

void TFormBudget::ButtonRuleClick()
{
    // Flushing the pending edit first writes a half-typed amount before the rule dialog reads the
    // line.
    m_grid->postPendingEdit();
    const int line = currentLine();
    if (line < 0)
        return;
    // The row is copied, so the name and id stay usable even if the model's rows change while the
    // dialog is open.
    const BudgetRow row = m_model->rows().at(line);
    BudgetRuleDialog dialog(row.name, m_model->ruleOf(row.id), m_model->headcount(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An accepted dialog that yields no rule leaves the model as it was.
    if (const auto rule = dialog.rule())
        m_model->setRule(*rule);
}

TFormPayments* TFormBudget::paymentsWindow()
{
    // The payments window is created on first use with this dialog as parent, and is then reused
    // for every line.
    if (!m_payments)
        m_payments = new TFormPayments(m_db, this);
    return m_payments;
}

void TFormBudget::ButtonPaymentsClick()
{
    m_grid->postPendingEdit();
    const int line = currentLine();
    if (line < 0)
        return;
    // The row is copied because reload replaces the model's rows, and the same line is found again
    // afterwards by its id rather than its position.
    const BudgetRow row = m_model->rows().at(line);
    TFormPayments* window = paymentsWindow();
    window->Prepare(row.id, row.name);
    window->exec();
    if (!window->isChanged())
        return;
    // The actual costs may have followed the payments.
    m_changed = true;
    reload();
    m_grid->view()->expandAll();
    // If the line no longer exists after the reload, its index is invalid and the current cell is
    // left where the reload put it.
    const QModelIndex again = m_model->amountIndex(row.id);
    if (again.isValid())
        m_grid->view()->setCurrentIndex(again.siblingAtColumn(BudgetModel::Name));
}

void TFormBudget::ButtonPaymentPlanClick()
{
    // The payment plan is read straight from the database, so no pending edit needs flushing
    // first.
    RunGuarded([this] { ShowReportPreview(PaymentPlanReport::render(m_db), this); });
}

// Target of the queued call from the writer. It refills the grid and returns the cursor to the
// first line.
void TFormBudget::reloadRows()
{
    reload();
    m_grid->expandAndGoFirst();
}

void TFormBudget::ButtonPrintClick()
{
    // An amount still in its editor belongs on the sheet.
    m_grid->postPendingEdit();
    RunGuarded([this] { ShowReportPreview(BudgetSheetReport::render(m_db), this); });
}

void TFormBudget::LinkOthersBudgetsClick()
{
    OpenPortalLink(PortalUrl(u"/soft/sharebudget.php"_s));
}

void TFormBudget::ButtonCloseClick()
{
    reject();
}

void TFormBudget::done(int result)
{
    DebugLog(u"TFormBudget.FormClose"_s);
    // An amount the database refused keeps the window open (its message was shown).
    if (!m_grid->postPendingEdit())
        return;
    QDialog::done(result);
    // The flag is cleared before emitting, so a later close without new changes does not emit
    // again.
    if (m_changed) {
        m_changed = false;
        emit tasksChanged();
    }
}
