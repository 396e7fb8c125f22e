#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "增加婚礼事项": a new catalogue entry of the couple's own and its task, written together by
// "确定" (both or neither). The two dialogs differ in who chooses the category.
class TaskEntryDialog : public QDialog
{
    Q_OBJECT

public:
    // Empties the dialog for a new entry: a budget item, no category chosen.
    void Prepare();

    // The task made by the last successful "确定"; 0 before.
    qint64 addedTaskId() const { return m_addedTaskId; }
    QLineEdit* nameEdit() const { return EditName; }
    QComboBox* categoryBox() const { return ComboCategory; }
    QPlainTextEdit* contentEdit() const { return MemoContent; }
    QCheckBox* budgetBox() const { return CheckBudget; }

public slots:
    void ButtonOkClick();
    void ButtonCancelClick();

protected:
    TaskEntryDialog(QSqlDatabase db, bool categoryFixed, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    void chooseCategory(qint64 itemId);

private:
    bool checkInput();
    void loadCategories();

    QSqlDatabase m_db;
    bool m_categoryFixed;
    qint64 m_fixedItemId = 0; // the opener's category when it is fixed
    qint64 m_addedTaskId = 0;

    QLineEdit* EditName = nullptr;
    QComboBox* ComboCategory = nullptr;
    QPlainTextEdit* MemoContent = nullptr;
    QCheckBox* CheckBudget = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
};

// Opened from an add link of the task selection window: the category is the link's and cannot
// be changed. The focus starts on the name.
class TFormAddTask : public TaskEntryDialog
{
    Q_OBJECT

public:
    explicit TFormAddTask(QSqlDatabase db, QWidget* parent = nullptr);
    // Set by the opener after Prepare.
    void setCategory(qint64 itemId) { chooseCategory(itemId); }
};

// Opened from "添加事项" under the task list: the couple chooses the category, where the focus
// starts.
class TFormTaskAdd : public TaskEntryDialog
{
    Q_OBJECT

public:
    explicit TFormTaskAdd(QSqlDatabase db, QWidget* parent = nullptr);
};
