#pragma once

#include "tasks/Payments.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

// "付款": the payments of one budget line — each with its kind (定金, 尾款 or any text), amount,
// due date and, once paid, the date paid — and what is paid and still open. Every save and
// delete is written at once (the task's actual cost follows, see Payments::Save).
class TFormPayments : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPayments(QSqlDatabase db, QWidget* parent = nullptr);

    // Shows the payments of a task; the form starts on a new payment.
    void Prepare(qint64 taskId, const QString& taskName);

    QTableWidget* table() const { return m_table; }
    QComboBox* nameBox() const { return m_name; }
    QLineEdit* amountEdit() const { return m_amount; }
    QDateEdit* dueEdit() const { return m_due; }
    QCheckBox* paidBox() const { return m_paid; }
    QDateEdit* paidEdit() const { return m_paidDate; }
    QString totalsText() const;
    bool isChanged() const { return m_changed; }

public slots:
    void ButtonNewClick();    // "新增"
    void ButtonSaveClick();   // "保存"
    void ButtonDeleteClick(); // "删除"

private:
    void reload(qint64 selectId);
    void showPayment(int row);
    QWidget* buildForm();

    QSqlDatabase m_db;
    qint64 m_taskId = 0;
    QList<Payment> m_payments;
    qint64 m_editingId = 0; // 0 while the form holds a new payment
    bool m_changed = false;
    QLabel* m_caption;
    QTableWidget* m_table;
    QComboBox* m_name;
    QLineEdit* m_amount;
    QDateEdit* m_due;
    QCheckBox* m_paid;
    QDateEdit* m_paidDate;
    QLabel* m_totals;
};
