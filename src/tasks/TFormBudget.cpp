#include "TFormBudget.h"

#include "ActionGuard.h"
#include "Banner.h"
#include "BudgetChart.h"
#include "BudgetGrid.h"
#include "BudgetSheetReport.h"
#include "Common.h"
#include "Shell.h"
#include "Variable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormBudget::TFormBudget(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(db), m_model(new BudgetModel(this))
{
    setObjectName(u"FormBudget"_s);
    setWindowTitle(u"制定婚礼预算"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_model->setGrouped(true);
    m_model->setWriter([this](qint64 taskId, Money budget) {
        try {
            BudgetStore::WriteBudget(m_db, taskId, budget);
        } catch (const RowGoneError&) {
            // Another window deleted the task: the grid shows what the database holds, once
            // the editor has let go of the row.
            QMetaObject::invokeMethod(this, &TFormBudget::reloadRows, Qt::QueuedConnection);
            throw;
        }
    });
    connect(m_model, &BudgetModel::budgetEdited, this, [this] { m_changed = true; });

    m_grid = new BudgetGrid(m_model, this);
    m_chart = new BudgetChart(m_model, this);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 0);
    body->addWidget(m_grid, 5);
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
    resize(960, 572);
}

TFormBudget::~TFormBudget()
{
    DebugLog(u"TFormBudget.FormDestroy"_s);
}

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
    for (QPushButton* button : {share, close, print}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    connect(share, &QPushButton::clicked, this, &TFormBudget::LinkOthersBudgetsClick);
    connect(close, &QPushButton::clicked, this, &TFormBudget::ButtonCloseClick);
    connect(print, &QPushButton::clicked, this, &TFormBudget::ButtonPrintClick);
    row->addWidget(share);
    row->addStretch(1);
    row->addWidget(close);
    row->addWidget(print);
    return bar;
}

void TFormBudget::Prepare()
{
    m_changed = false;
    RunGuarded([this] {
        m_model->setCategories(BudgetStore::ReadCategories(m_db));
        m_model->setRows(BudgetStore::ReadRows(m_db));
    });
    m_grid->expandAndGoFirst();
}

void TFormBudget::reloadRows()
{
    RunGuarded([this] { m_model->setRows(BudgetStore::ReadRows(m_db)); });
    m_grid->expandAndGoFirst();
}

void TFormBudget::ButtonPrintClick()
{
    // An amount still in its editor belongs on the sheet.
    m_grid->postPendingEdit();
    RunGuarded([this] { BudgetSheetReport::preview(m_db, this); });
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
    if (m_changed) {
        m_changed = false;
        emit tasksChanged();
    }
}
