/*
 * Shows the budget model in a tree view with a bold total footer under it. Column widths stay in
 * proportion to the viewport, and the payment columns and indentation follow the model's mode. A
 * model reset refreshes the footer, indentation and column visibility; a data change refreshes
 * only the footer. postPendingEdit lets a caller write an open editor into the model before acting
 * and learn whether that write failed.
 */
#include "tasks/BudgetGrid.h"

#include "report/ReportFormats.h"
#include "widgets/Delegates.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The tree view with a way to write what its open editor holds.
class BudgetTreeView : public QTreeView
{
public:
    using QTreeView::QTreeView;
    void postPendingEdit()
    {
        // Outside the editing state there is nothing to write, so nothing happens.
        if (state() != EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            // commitData writes the editor's value through the delegate into the model before
            // closeEditor discards the editor; in the other order the edit would be lost.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};
} // namespace

BudgetGrid::BudgetGrid(BudgetModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_view(new BudgetTreeView(this)), m_footer(new QLabel(this))
{
    setObjectName(u"GridBudget"_s);
    m_view->setObjectName(u"TableBudget"_s);
    m_view->setAccessibleName(u"预算表"_s);
    m_view->setModel(m_model);
    m_view->setItemDelegateForColumn(BudgetModel::Budget, new AmountDelegate(m_view));
    m_view->setAlternatingRowColors(true);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->header()->setSectionsMovable(false);
    m_view->header()->setStretchLastSection(false);
    // Viewport resizes reach eventFilter, which refits the columns.
    m_view->viewport()->installEventFilter(this);
    m_view->setIndentation(m_model->isGrouped() ? 16 : 0);

    m_footer->setObjectName(u"LabelBudgetTotal"_s);
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer->setMargin(4); // inside the frame, which spans the grid's width
    m_footer->setFrameShape(QFrame::StyledPanel);
    QFont bold = m_footer->font();
    bold.setBold(true);
    m_footer->setFont(bold);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view, 1);
    column->addWidget(m_footer);

    // refresh runs on each reset and once right away, so the first view already matches the model.
    const auto refresh = [this] {
        updateFooter();
        m_view->setIndentation(m_model->isGrouped() ? 16 : 0);
        m_view->setColumnHidden(BudgetModel::Paid, !m_model->showsPayments());
        m_view->setColumnHidden(BudgetModel::Open, !m_model->showsPayments());
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, refresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &BudgetGrid::updateFooter);
    refresh();
}

QString BudgetGrid::TotalText(Money total)
{
    // A negative total is shown without the "总计" prefix.
    return total < Money() ? YuanText(total) : u"总计： "_s + YuanText(total);
}

QString BudgetGrid::footerText() const
{
    return m_footer->text();
}

void BudgetGrid::updateFooter()
{
    m_footer->setText(TotalText(m_model->total()));
}

void BudgetGrid::expandAndGoFirst()
{
    m_view->expandAll();
    // When the model is grouped the top row is a group, so its first child is made current. An
    // empty model leaves the current index alone.
    QModelIndex first = m_model->index(0, BudgetModel::Name);
    if (m_model->isGrouped() && first.isValid())
        first = m_model->index(0, BudgetModel::Name, first);
    if (first.isValid())
        m_view->setCurrentIndex(first);
    fitColumns();
}

bool BudgetGrid::postPendingEdit()
{
    // No editor on the current cell means nothing is pending, which counts as success.
    if (m_view->indexWidget(m_view->currentIndex()) == nullptr)
        return true;
    // The static_cast holds because the constructor always creates m_view as a BudgetTreeView.
    static_cast<BudgetTreeView*>(m_view)->postPendingEdit();
    // False tells the caller that the model refused the written value.
    return !m_model->lastWriteFailed();
}

void BudgetGrid::fitColumns()
{
    // The columns share the grid's width: the amounts and the rule fixed parts, the name the
    // rest.
    const int width = m_view->viewport()->width();
    // With a 1000-pixel viewport and payments shown, amount is 160 and rule is 220. With Paid and
    // Open visible, used becomes 160 + 220 + 320 = 700, which leaves 300 for the name. Without
    // payments, amount is 260 and the name gets 520.
    const int amount = qMax(96, width * (m_model->showsPayments() ? 16 : 26) / 100);
    const int rule = qMax(110, width * 22 / 100);
    int used = amount + rule;
    m_view->setColumnWidth(BudgetModel::Budget, amount);
    m_view->setColumnWidth(BudgetModel::RuleColumn, rule);
    // Hidden columns get a width too, so they are sized when shown again, but only visible ones
    // count in used.
    for (int column : {int(BudgetModel::Paid), int(BudgetModel::Open)}) {
        m_view->setColumnWidth(column, amount);
        if (!m_view->isColumnHidden(column))
            used += amount;
    }
    // The name keeps at least 80 pixels, so in a narrow viewport the columns can exceed the width.
    m_view->setColumnWidth(BudgetModel::Name, qMax(80, width - used));
}

bool BudgetGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is passed on and never swallowed.
    return QWidget::eventFilter(watched, event);
}
