#pragma once

#include "tasks/Assignments.h"

#include <QDialog>

#include <functional>

class PreparerFields;

// The two small preparer dialogs the wizard's preparer page opens. Each fills one Preparer and
// hands it to its store function: by default the preparer is written to PERSON at once
// (AssignmentService); the wizard passes its own to keep the change in its batch. Both check
// the name ("姓名不能为空") before storing; their close box acts as "取消".

// Shared body: the preparer's fields, one a row.
class PreparerEditDialog : public QDialog
{
    Q_OBJECT

public:
    using Store = std::function<void(Preparer&)>;

    // The preparer as typed.
    Preparer typed() const;

protected:
    PreparerEditDialog(QSqlDatabase db, QWidget* parent);
    // Shows the preparer's values (an empty one for a new preparer).
    void showPreparer(const Preparer& preparer);
    // Name check, then the store; false leaves the dialog open (focus in the name).
    bool storeTyped();
    void addButtons(const QList<QPair<QString, QString>>& captionsAndNames);
    QPushButton* button(const QString& name) const;
    void showEvent(QShowEvent* event) override;

    QSqlDatabase m_db;
    Store m_store;
    qint64 m_id = 0;
    PreparerFields* m_fields;
};

// "添加婚礼筹备人员": "保存", "保存并继续添加下一条", "取消".
class TFormPersonAdd : public PreparerEditDialog
{
    Q_OBJECT

public:
    explicit TFormPersonAdd(QSqlDatabase db, QWidget* parent = nullptr);

    // Empty edits; store receives each new preparer (nullptr: AssignmentService::AddPreparer).
    void Prepare(Store store = {});

public slots:
    void BtSaveClick();
    void SaveAndNextClick();
};

// "修改": "保存修改", "取消".
class TFormPersonModify : public PreparerEditDialog
{
    Q_OBJECT

public:
    explicit TFormPersonModify(QSqlDatabase db, QWidget* parent = nullptr);

    // The preparer's values; store receives the changed preparer (nullptr:
    // AssignmentService::UpdatePreparer).
    void Prepare(const Preparer& preparer, Store store = {});

public slots:
    void SaveChangesClick();
};
