/*
 * Lists the payments of one task in a read-only four-column table and edits one payment at a time
 * in the form below it. Prepare must run first: it sets the task, loads the rows and leaves the
 * form on a new payment. Picking a row copies that payment into the form through showPayment. "保存"
 * and "删除" write at once and then rebuild the table through reload. m_editingId links the form to
 * a row, and 0 means the form holds a new payment.
 */
#include "tasks/TFormPayments.h"

#include "report/ReportFormats.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An invalid date gives an empty string, so a payment with no due date shows a blank cell.
QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : QString();
}

// Items get no ItemIsEditable flag, so a payment can only be changed through the form below the
// table.
QTableWidgetItem* cell(const QString& text, bool amount = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (amount)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// With autoDefault off, Enter in a field does not press whichever button last had focus.
QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = NamedButton(text, text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFormPayments::TFormPayments(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(db), m_caption(new QLabel(this)), m_table(new QTableWidget(this)),
      m_totals(new QLabel(this))
{
    setObjectName(u"FormPayments"_s);
    setWindowTitle(u"付款"_s);
    m_caption->setObjectName(u"LabelPaymentTask"_s);
    m_table->setObjectName(u"GridPayments"_s);
    m_table->setAccessibleName(u"付款列表"_s);
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({u"款项"_s, u"金额"_s, u"应付日期"_s, u"付款日期"_s});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_totals->setObjectName(u"LabelPaymentTotals"_s);
    // The lambda takes only the new current row; clearing the selection passes -1, which
    // showPayment ignores.
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row) { showPayment(row); });

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_caption);
    column->addWidget(m_table, 1);
    column->addWidget(m_totals);
    column->addWidget(buildForm());
    resize(560, 460);
}

QWidget* TFormPayments::buildForm()
{
    auto* panel = new QWidget(this);
    auto* form = new QFormLayout;
    m_name = new QComboBox(panel);
    m_name->setObjectName(u"ComboPaymentName"_s);
    m_name->setAccessibleName(u"款项"_s);
    m_name->setEditable(true);
    m_name->addItems(Payments::SuggestedNames());
    m_amount = new QLineEdit(panel);
    m_amount->setObjectName(u"EditPaymentAmount"_s);
    m_amount->setAccessibleName(u"金额"_s);
    m_due = new QDateEdit(panel);
    m_due->setObjectName(u"DatePaymentDue"_s);
    m_due->setAccessibleName(u"应付日期"_s);
    m_due->setCalendarPopup(true);
    m_due->setDisplayFormat(u"yyyy-MM-dd"_s);
    m_paid = new QCheckBox(u"已付"_s, panel);
    m_paid->setObjectName(u"CheckPaymentPaid"_s);
    m_paidDate = new QDateEdit(panel);
    m_paidDate->setObjectName(u"DatePaymentPaid"_s);
    m_paidDate->setAccessibleName(u"付款日期"_s);
    m_paidDate->setCalendarPopup(true);
    m_paidDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    // The paid date can be edited only while "已付" is checked.
    connect(m_paid, &QCheckBox::toggled, m_paidDate, &QWidget::setEnabled);
    auto* paidRow = new QHBoxLayout;
    paidRow->addWidget(m_paid);
    paidRow->addWidget(m_paidDate, 1);
    form->addRow(u"款项："_s, m_name);
    form->addRow(u"金额："_s, m_amount);
    form->addRow(u"应付日期："_s, m_due);
    form->addRow(u"付款日期："_s, paidRow);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = button(u"新增"_s, u"ButtonPaymentNew"_s, panel);
    QPushButton* save = button(u"保存"_s, u"ButtonPaymentSave"_s, panel);
    QPushButton* remove = button(u"删除"_s, u"ButtonPaymentDelete"_s, panel);
    QPushButton* close = button(u"关闭"_s, u"ButtonClose"_s, panel);
    connect(add, &QPushButton::clicked, this, &TFormPayments::ButtonNewClick);
    connect(save, &QPushButton::clicked, this, &TFormPayments::ButtonSaveClick);
    connect(remove, &QPushButton::clicked, this, &TFormPayments::ButtonDeleteClick);
    connect(close, &QPushButton::clicked, this, &TFormPayments::reject);
    buttons->addWidget(add);
    buttons->addWidget(save);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addLayout(buttons);
    return panel;
}

// reload(0) puts no row as current, and ButtonNewClick then fills the form for a new payment.
void TFormPayments::Prepare(qint64 taskId, const QString& taskName)
{
    m_taskId = taskId;
    m_changed = false;
    m_caption->setText(u"预算项目："_s + taskName);
    reload(0);
    ButtonNewClick();
}

QString TFormPayments::totalsText() const
{
    return m_totals->text();
}

// The table is rebuilt with its signals blocked, so setting the current row does not call
// showPayment. The form keeps what it holds, which after a save is the payment just written. If
// the read fails, m_payments keeps the previous list.
void TFormPayments::reload(qint64 selectId)
{
    RunGuarded([&] { m_payments = Payments::ReadOfTask(m_db, m_taskId); });
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(int(m_payments.size()));
    int selected = -1;
    for (int row = 0; row < m_payments.size(); ++row) {
        const Payment& payment = m_payments.at(row);
        m_table->setItem(row, 0, cell(payment.name));
        m_table->setItem(row, 1, cell(YuanText(payment.amount), true));
        m_table->setItem(row, 2, cell(dateText(payment.due)));
        // A payment that is not paid shows "未付" in place of a date.
        m_table->setItem(row, 3, cell(payment.isPaid() ? dateText(payment.paid) : u"未付"_s));
        if (payment.id == selectId)
            selected = row;
    }
    if (selected >= 0)
        m_table->setCurrentCell(selected, 0);
    else
        m_table->setCurrentCell(-1, -1);
    const Payments::Totals totals = Payments::TotalsOf(m_payments);
    m_totals->setText(u"已付："_s + YuanText(totals.paid) + u"　未付："_s + YuanText(totals.open));
}

// Any row outside m_payments is ignored, including -1 when the selection is cleared.
void TFormPayments::showPayment(int row)
{
    if (row < 0 || row >= m_payments.size())
        return;
    const Payment& payment = m_payments.at(row);
    m_editingId = payment.id;
    m_name->setCurrentText(payment.name);
    m_amount->setText(payment.amount.toText());
    // A QDateEdit cannot show an invalid date, so a missing date shows today's date.
    m_due->setDate(payment.due.isValid() ? payment.due : QDate::currentDate());
    m_paid->setChecked(payment.isPaid());
    m_paidDate->setDate(payment.isPaid() ? payment.paid : QDate::currentDate());
    m_paidDate->setEnabled(payment.isPaid());
}

void TFormPayments::ButtonNewClick()
{
    // Set to 0 so the next save adds a payment instead of updating the last one shown.
    m_editingId = 0;
    {
        const QSignalBlocker quiet(m_table);
        m_table->setCurrentCell(-1, -1);
    }
    // The first payment of a task is offered as "定金" and any later one as "尾款"; the combo stays
    // editable for other kinds.
    m_name->setCurrentText(m_payments.isEmpty() ? u"定金"_s : u"尾款"_s);
    m_amount->clear();
    m_due->setDate(QDate::currentDate());
    m_paid->setChecked(false);
    m_paidDate->setDate(QDate::currentDate());
    m_paidDate->setEnabled(false);
    m_amount->setFocus();
}

void TFormPayments::ButtonSaveClick()
{
    // An amount that does not parse stops the save with a warning, and nothing is written.
    const std::optional<Money> amount = Money::parse(m_amount->text());
    if (!amount) {
        ShowWarning(u"请填写付款金额。"_s);
        m_amount->setFocus();
        return;
    }
    Payment payment;
    // m_editingId of 0 makes this a new payment; otherwise the payment of that ID is rewritten.
    payment.id = m_editingId;
    payment.taskId = m_taskId;
    payment.name = m_name->currentText().trimmed();
    payment.amount = *amount;
    payment.due = m_due->date();
    // When "已付" is unchecked, an invalid QDate is stored, so any earlier paid date is dropped.
    payment.paid = m_paid->isChecked() ? m_paidDate->date() : QDate();
    // If the write fails, the form keeps its values and m_changed stays as it was.
    if (!RunGuarded([&] { Payments::Save(m_db, payment); }))
        return;
    m_changed = true;
    // reload selects the row whose ID equals payment.id as Save leaves it, and the form stays tied
    // to that same ID.
    reload(payment.id);
    m_editingId = payment.id;
}

void TFormPayments::ButtonDeleteClick()
{
    // A new, unsaved payment has nothing to delete.
    if (m_editingId == 0)
        return;
    if (!AskYesNo(u"付款"_s, u"确定要删除这笔付款吗？"_s))
        return;
    if (!RunGuarded([&] { Payments::Remove(m_db, m_editingId); }))
        return;
    m_changed = true;
    // After a delete no row is current and the form goes back to a new payment.
    reload(0);
    ButtonNewClick();
}
