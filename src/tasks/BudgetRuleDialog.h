#pragma once

#include "tasks/BudgetRules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "计算方式": how a budget line's amount is worked out — a fixed amount, a price per table or a
// price per guest, optionally counting the guests still 待定 — with the amount it comes to
// under the current guest list shown as it is chosen.
class BudgetRuleDialog : public QDialog
{
    Q_OBJECT

public:
    BudgetRuleDialog(const QString& taskName, const BudgetRules::Rule& rule,
                     const BudgetRules::Headcount& count, QWidget* parent = nullptr);

    // The rule as chosen; nothing while the price is no amount.
    std::optional<BudgetRules::Rule> rule() const;
    QString previewText() const;

    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* priceEdit() const { return m_price; }
    QCheckBox* undecidedBox() const { return m_undecided; }

    void accept() override;

private:
    void updatePreview();

    BudgetRules::Rule m_rule;
    BudgetRules::Headcount m_count;
    QComboBox* m_kind;
    QLineEdit* m_price;
    QCheckBox* m_undecided;
    QLabel* m_preview;
};
