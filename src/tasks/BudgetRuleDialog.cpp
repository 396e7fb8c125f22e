/*
 * Lets the user pick how one task's amount is computed and shows the resulting amount live. The
 * combo box holds each Kind as item data. rule() rebuilds a Rule from the controls on top of the
 * rule passed in, and both updatePreview and accept rely on it to judge the price. Any change to
 * the kind, the price or the checkbox refreshes the preview, and accept keeps the dialog open
 * while the price does not parse.
 */
#include "tasks/BudgetRuleDialog.h"

#include "report/ReportFormats.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BudgetRuleDialog::BudgetRuleDialog(const QString& taskName, const BudgetRules::Rule& rule,
                                   const BudgetRules::Headcount& count, QWidget* parent)
    : QDialog(parent), m_rule(rule), m_count(count), m_kind(new QComboBox(this)),
      m_price(new QLineEdit(this)), m_undecided(new QCheckBox(u"也算上待定的客人"_s, this)),
      m_preview(new QLabel(this))
{
    setObjectName(u"FormBudgetRule"_s);
    setWindowTitle(u"计算方式"_s);
    m_kind->setObjectName(u"ComboRuleKind"_s);
    m_kind->setAccessibleName(u"计算方式"_s);
    m_kind->addItem(u"固定金额"_s, int(BudgetRules::Kind::Fixed));
    m_kind->addItem(u"按桌计算"_s, int(BudgetRules::Kind::PerTable));
    m_kind->addItem(u"按人计算"_s, int(BudgetRules::Kind::PerGuest));
    // findData maps the incoming kind to its position in the combo box.
    m_kind->setCurrentIndex(m_kind->findData(int(rule.kind)));
    m_price->setObjectName(u"EditRulePrice"_s);
    m_price->setAccessibleName(u"单价"_s);
    m_price->setText(rule.price.toText());
    m_undecided->setObjectName(u"CheckRuleUndecided"_s);
    m_undecided->setChecked(rule.withUndecided);
    m_preview->setObjectName(u"LabelRulePreview"_s);

    auto* form = new QFormLayout;
    form->addRow(u"预算项目："_s, new QLabel(taskName, this));
    form->addRow(u"计算方式："_s, m_kind);
    form->addRow(u"单价："_s, m_price);
    form->addRow(QString(), m_undecided);
    form->addRow(u"金额："_s, m_preview);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &BudgetRuleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BudgetRuleDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    // These are connected after the initial values are set; the explicit call below fills the
    // preview for the starting rule.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &BudgetRuleDialog::updatePreview);
    connect(m_price, &QLineEdit::textChanged, this, &BudgetRuleDialog::updatePreview);
    connect(m_undecided, &QCheckBox::toggled, this, &BudgetRuleDialog::updatePreview);
    updatePreview();
}

std::optional<BudgetRules::Rule> BudgetRuleDialog::rule() const
{
    // Starting from the given rule keeps its taskId and, for a fixed choice, its old price as
    // well.
    BudgetRules::Rule chosen = m_rule;
    chosen.kind = BudgetRules::Kind(m_kind->currentData().toInt());
    chosen.withUndecided = m_undecided->isChecked();
    if (chosen.kind == BudgetRules::Kind::Fixed)
        return chosen; // the amount stays as it is and is typed in the grid
    const std::optional<Money> price = Money::parse(m_price->text());
    // A price that does not parse or is negative yields nothing, while zero is accepted: "-5"
    // fails, and "0" gives an amount of 0.
    if (!price || *price < Money())
        return std::nullopt;
    chosen.price = *price;
    return chosen;
}

QString BudgetRuleDialog::previewText() const
{
    return m_preview->text();
}

void BudgetRuleDialog::updatePreview()
{
    // The price and the undecided option only matter for table or guest pricing, so they are
    // disabled for a fixed amount.
    const bool fixed = BudgetRules::Kind(m_kind->currentData().toInt()) == BudgetRules::Kind::Fixed;
    m_price->setEnabled(!fixed);
    m_undecided->setEnabled(!fixed);
    const std::optional<BudgetRules::Rule> chosen = rule();
    // For a priced rule the preview joins RuleText and the computed amount, e.g. a price of 3888
    // counting 11 tables shows the rule text, then " = ", then 42,768 in YuanText form.
    if (fixed)
        m_preview->setText(u"在预算表中填写"_s);
    else if (!chosen)
        m_preview->setText(u"请填写单价"_s);
    else
        m_preview->setText(BudgetRules::RuleText(*chosen, m_count) + u" = "_s +
                           YuanText(BudgetRules::AmountOf(*chosen, m_count)));
}

void BudgetRuleDialog::accept()
{
    // Closing is refused while rule() is empty, and the price text is focused and selected so it
    // can be retyped.
    if (!rule()) {
        m_price->setFocus();
        m_price->selectAll();
        return;
    }
    QDialog::accept();
}
